#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/orb/Reactor.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Follows one port-group collection: the inventory's distributed port groups, or one host's standard ones.
class PortGroupCollectionSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<PortGroupCollectionSm>;

  class OrbPortGroupCollection
      : public Orb::Reactor<PortGroupCollectionSm, VmwareVI::PortGroupCollection::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // Either input may be empty; without a collection there is no reactor.
  PortGroupCollectionSm(Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection,
                        GuestWatchSessSm* guestWatchSm);
  ~PortGroupCollectionSm() override;

  // The collection the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::PortGroupCollection const> portGroupCollection() const {
    return orbPortGroupCollection_.notifier();
  }
  Orb::Ptr<OrbPortGroupCollection> newPortGroupCollection(
      Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection);
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }
  // Whether an owner asking for a machine on these inputs keeps this one.
  bool builtOn(Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection,
               GuestWatchSessSm const* guestWatchSm) const {
    return portGroupCollection == this->portGroupCollection() && guestWatchSm == guestWatchSm_;
  }

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }
  void handleInitialized();
  // Whole-collection pass over the port groups.
  void handlePortGroup();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbPortGroupCollection> orbPortGroupCollection_;
  GuestWatchSessSm* guestWatchSm_;
  bool initialized_ = false;
};

// A new machine, initialised (one port-group machine per port group present) and switched on.
PortGroupCollectionSm::Ptr portGroupCollectionSmFactory(
    Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection, GuestWatchSessSm* guestWatchSm);

}  // namespace GuestWatch
