#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/orb/Reactor.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one VM of the inventory.
class VmSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<VmSm>;

  class OrbVm : public Orb::Reactor<VmSm, VmwareVI::Vm::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // The back pointer does not own the session: the session's destructor takes its children down.
  VmSm(Orb::Ptr<VmwareVI::Vm const> const& vm, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm);
  ~VmSm() override;

  // The VM the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::Vm const> vm() const { return orbVm_.notifier(); }
  Orb::Ptr<OrbVm> newVm(Orb::Ptr<VmwareVI::Vm const> const& vm);
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbVm> orbVm_;
  GuestWatchSessSm* guestWatchSm_;
  bool initialized_ = false;
};

// A new machine, initialised and switched on.
VmSm::Ptr vmSmFactory(Orb::Ptr<VmwareVI::Vm const> const& vm, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm);

}  // namespace GuestWatch
