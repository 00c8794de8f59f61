#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/orb/Children.h"
#include "platform/orb/Reactor.h"

namespace GuestWatch {

class GuestWatchSessSm;
class PortGroupCollectionSm;

// The state machine of one ESX host of the inventory; owns the machine over the host's standard port
// groups.
class EsxSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<EsxSm>;

  class OrbEsxHost : public Orb::Reactor<EsxSm, VmwareVI::EsxHost::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  EsxSm(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost, GuestWatchSessSm* guestWatchSm);
  ~EsxSm() override;

  // The host the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::EsxHost const> esxHost() const { return orbEsxHost_.notifier(); }
  Orb::Ptr<OrbEsxHost> newEsxHost(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost);
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  Orb::Ptr<PortGroupCollectionSm> const& portGroupCollectionSm() const { return portGroupCollectionSm_.child(); }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmIs(
      Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection, GuestWatchSessSm* guestWatchSm);
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmDel();

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbEsxHost> orbEsxHost_;
  GuestWatchSessSm* guestWatchSm_;
  Orb::ChildSlot<PortGroupCollectionSm> portGroupCollectionSm_;
  bool initialized_ = false;
};

// A new machine, initialised and switched on.
EsxSm::Ptr esxSmFactory(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost, GuestWatchSessSm* guestWatchSm);

}  // namespace GuestWatch
