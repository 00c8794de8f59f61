#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class PortGroupSm;

// Recognises the VMkernel port group VXLAN makes on a distributed switch for its VTEPs (display name
// "vxw-vmknicPg-..."), registers the switch's VTEP role for it once it has a switch reference, and ends.
// Any other display name ends it at once. Its owner, the port group's machine, holds the only reference.
class VtepRegistrationSm : public Orb::StateMachine<VtepRegistrationSm> {
 public:
  using Ptr = Orb::Ptr<VtepRegistrationSm>;

  // The parent is a plain back pointer: the parent owns this machine.
  struct Inputs {
    Orb::Ptr<GuestWatch::PortGroup> portGroup;
    Orb::Ptr<GuestWatch::Status> status;
    PortGroupSm* parent = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbPortGroup : public Orb::Reactor<VtepRegistrationSm, GuestWatch::PortGroup::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onPgName() override {
      forward([](auto& sm) { sm.handlePgName(); });
    }
    void onSwitchRef() override {
      forward([](auto& sm) { sm.registerVtep(); });
    }

   protected:
    // The machine may end in the first handler; this reactor outlives it for the second check.
    void orbReplay() override {
      Orb::Ptr<OrbPortGroup> const pin(this);
      onPgName();
      onSwitchRef();
    }
  };

  class OrbStatus : public Orb::HoldingReactor<VtepRegistrationSm, GuestWatch::Status::NotifieeConst> {
   public:
    using HoldingReactor::HoldingReactor;
  };

  explicit VtepRegistrationSm(Inputs const& in);
  ~VtepRegistrationSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbPortGroup_, orbStatus_); }
  Inputs inputs() const { return {portGroup(), status(), parent_}; }

  Orb::Ptr<GuestWatch::PortGroup> portGroup() const {
    return Orb::writable<GuestWatch::PortGroup>(orbPortGroup_.notifier());
  }
  Orb::Ptr<GuestWatch::Status> status() const { return Orb::writable<GuestWatch::Status>(orbStatus_.notifier()); }
  PortGroupSm* parent() const { return parent_; }
  // The watched entry's key in the status; empty without one.
  Orb::Name name() const;

  // The handlers may end the machine: nothing of it is touched after its owner has dropped it.
  void handleInitialized();
  void handlePgName();
  void registerVtep();

 private:
  Orb::ReactorSlot<OrbPortGroup> orbPortGroup_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  PortGroupSm* parent_;
};

}  // namespace GuestWatch
