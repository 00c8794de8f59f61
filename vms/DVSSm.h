#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/orb/Reactor.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one distributed switch of the inventory.
class DVSSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<DVSSm>;

  class OrbDvs : public Orb::Reactor<DVSSm, VmwareVI::DVS::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // The back pointer does not own the session: the session's destructor takes its children down.
  DVSSm(Orb::Ptr<VmwareVI::DVS const> const& dvs, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm);
  ~DVSSm() override;

  // The switch the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::DVS const> dvs() const { return orbDvs_.notifier(); }
  Orb::Ptr<OrbDvs> newDvs(Orb::Ptr<VmwareVI::DVS const> const& dvs);
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbDvs> orbDvs_;
  GuestWatchSessSm* guestWatchSm_;
  bool initialized_ = false;
};

// A new machine, initialised and switched on.
DVSSm::Ptr dvsSmFactory(Orb::Ptr<VmwareVI::DVS const> const& dvs, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm);

}  // namespace GuestWatch
