#include "vms/PortGroupCollectionSm.h"

#include "session/SmSupport.h"

namespace GuestWatch {

PortGroupCollectionSm::PortGroupCollectionSm(Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection,
                                             GuestWatchSessSm* guestWatchSm)
    : guestWatchSm_(guestWatchSm) {
  if (portGroupCollection) orbPortGroupCollection_.reactorIs(newPortGroupCollection(portGroupCollection));
}

PortGroupCollectionSm::~PortGroupCollectionSm() {
  zombieReactorsIs(true, orbPortGroupCollection_);
  orphanReactors(orbPortGroupCollection_);
}

Orb::Ptr<PortGroupCollectionSm::OrbPortGroupCollection> PortGroupCollectionSm::newPortGroupCollection(
    Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection) {
  return newReactor<OrbPortGroupCollection>(portGroupCollection, this);
}

void PortGroupCollectionSm::handleInitialized() {
  initializedIs(true);
  handlePortGroup();
}

// The port-group machines are not built yet: the pass has nothing to create.
void PortGroupCollectionSm::handlePortGroup() {}

void PortGroupCollectionSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on)) notificationActiveIs(on, orbPortGroupCollection_);
}

void PortGroupCollectionSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbPortGroupCollection_); }

PortGroupCollectionSm::Ptr portGroupCollectionSmFactory(
    Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection, GuestWatchSessSm* guestWatchSm) {
  return startedSm<PortGroupCollectionSm>(portGroupCollection, guestWatchSm);
}

}  // namespace GuestWatch
