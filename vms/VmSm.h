#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one VM of the inventory.
class VmSm : public Orb::StateMachine<VmSm> {
 public:
  using Ptr = Orb::Ptr<VmSm>;

  // The back pointer does not own the session: the session's destructor takes its children down.
  struct Inputs {
    Orb::Input<"vm", Orb::Ptr<VmwareVI::Vm const>> vm;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVm : public Orb::Reactor<VmSm, VmwareVI::Vm::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  explicit VmSm(Inputs const& in);
  ~VmSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbVm_); }
  Inputs inputs() const { return {vm(), guestWatchSm()}; }

  // The VM the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::Vm const> vm() const { return orbVm_.notifier(); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  void handleInitialized();

 private:
  Orb::ReactorSlot<OrbVm> orbVm_;
  GuestWatchSessSm* guestWatchSm_;
};

}  // namespace GuestWatch
