#pragma once

#include <string>

#include "platform/orb/Entity.h"
#include "platform/orb/Notifiee.h"
#include "platform/orb/Types.h"

namespace GuestWatch {

// What a published port group is used for. The kinds are subclasses (StandardRole, VtepRole,
// LogicalSwitchRole, generated in GuestWatchStatus.schema); `kind()` tells them apart by number for readers
// that compare numbers. Written by hand because the generator has no per-subclass fixed value.
class PortGroupRole : public Orb::Entity {
 public:
  using Ptr = Orb::Ptr<PortGroupRole>;
  using PtrConst = Orb::Ptr<PortGroupRole const>;
  static constexpr Orb::U8 kOrbLevel = Orb::Entity::kOrbLevel + 1;
  enum : Orb::AttributeId {
    kKindAttr = Orb::Entity::kOrbAttributeEnd,
    kOrbAttributeEnd,
  };

  static constexpr Orb::U32 kStandardKind = 0;
  static constexpr Orb::U32 kVtepKind = 1;
  static constexpr Orb::U32 kLogicalSwitchKind = 2;

  explicit PortGroupRole(Orb::Name const& name) : Orb::Entity(name) {}
  ~PortGroupRole() override;

  // kVtepKind for a VtepRole, kLogicalSwitchKind for a LogicalSwitchRole, kStandardKind otherwise.
  Orb::U32 kind() const;

  char const* orbTypeName() const override { return "GuestWatch::PortGroupRole"; }
  std::string attributeString(Orb::AttributeId id) const override;
  void orbDumpAttributes(json_t* object) const override;

  // Base of the subclasses' reactors; a role has no attribute that changes.
  class NotifieeConst : public Orb::NotifieeBase {
   public:
    explicit NotifieeConst(PtrConst const& n = nullptr) : NotifieeConst(kOrbLevel) { orbBind(n); }
    PtrConst notifier() const { return PtrConst(static_cast<PortGroupRole const*>(notifierEntity().ptr())); }
    virtual void notifierIs(PtrConst const& n) { orbBind(n); }

   protected:
    explicit NotifieeConst(Orb::U8 level) : Orb::NotifieeBase(level) {}
  };
  using Notifiee = NotifieeConst;
};

}  // namespace GuestWatch
