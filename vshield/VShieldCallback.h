#pragma once

#include "VmwareViInventory.h"
#include "VmwareViVs.h"
#include "platform/cmdreq/AgentCommandCallback.h"

namespace GuestWatch {

// The CLI callback of the "show guestwatch vxlan" commands; reads the vCenter inventory and the vShield
// model, both set before it is registered.
class VShieldCallback : public ::Agent::AgentCommandCallback {
 public:
  using Ptr = Orb::Ptr<VShieldCallback>;
  using PtrConst = Orb::Ptr<VShieldCallback const>;
  static constexpr Orb::U8 kOrbLevel = ::Agent::AgentCommandCallback::kOrbLevel + 1;
  enum : Orb::AttributeId {
    kViAttr = ::Agent::AgentCommandCallback::kOrbAttributeEnd + 0,
    kVsAttr = ::Agent::AgentCommandCallback::kOrbAttributeEnd + 1,
    kOrbAttributeEnd = ::Agent::AgentCommandCallback::kOrbAttributeEnd + 2,
  };

  VShieldCallback(Orb::Name const& name, Orb::String8 const& commandType);
  ~VShieldCallback() override;

  // A new callback; never empty.
  static Ptr VShieldCallbackIs(Orb::Name const& name, Orb::String8 const& commandType);

  void handleCommand(Orb::U32 socket, Orb::String8 command) override;

  Orb::Ptr<VmwareVI::VI const> const& vi() const { return vi_; }
  void viIs(Orb::Ptr<VmwareVI::VI const> const& vi);
  Orb::Ptr<VmwareVI::VS const> const& vs() const { return vs_; }
  void vsIs(Orb::Ptr<VmwareVI::VS const> const& vs);

  char const* orbTypeName() const override { return "GuestWatch::VShieldCallback"; }
  std::string attributeString(Orb::AttributeId id) const override;

  class NotifieeConst : public ::Agent::AgentCommandCallback::NotifieeConst {
   public:
    explicit NotifieeConst(Orb::Ptr<VShieldCallback const> const& n = nullptr)
        : ::Agent::AgentCommandCallback::NotifieeConst(kOrbLevel) {
      orbBind(n);
    }
    Orb::Ptr<VShieldCallback const> notifier() const {
      return Orb::Ptr<VShieldCallback const>(static_cast<VShieldCallback const*>(notifierEntity().ptr()));
    }
    virtual void notifierIs(Orb::Ptr<VShieldCallback const> const& n) { orbBind(n); }
    virtual void onVi() {}
    virtual void onVs() {}
  };

 private:
  Orb::Ptr<VmwareVI::VI const> vi_;
  Orb::Ptr<VmwareVI::VS const> vs_;
};

VShieldCallback::Ptr vShieldCallbackFactory(Orb::Name const& name, Orb::String8 const& commandType);

}  // namespace GuestWatch
