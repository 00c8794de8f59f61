#include "hosts/EsxSm.h"

#include "session/SmSupport.h"
#include "vms/PortGroupCollectionSm.h"

namespace GuestWatch {

EsxSm::EsxSm(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost, GuestWatchSessSm* guestWatchSm)
    : guestWatchSm_(guestWatchSm) {
  if (esxHost) orbEsxHost_.reactorIs(newEsxHost(esxHost));
}

EsxSm::~EsxSm() {
  zombieReactorsIs(true, orbEsxHost_);
  orphanReactors(orbEsxHost_);
}

Orb::Ptr<EsxSm::OrbEsxHost> EsxSm::newEsxHost(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost) {
  return newReactor<OrbEsxHost>(esxHost, this);
}

Orb::Ptr<PortGroupCollectionSm> EsxSm::portGroupCollectionSmIs(
    Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection, GuestWatchSessSm* guestWatchSm) {
  return portGroupCollectionSm_.is(
      [&](PortGroupCollectionSm const& sm) { return sm.builtOn(portGroupCollection, guestWatchSm); },
      [&] { return portGroupCollectionSmFactory(portGroupCollection, guestWatchSm); });
}

Orb::Ptr<PortGroupCollectionSm> EsxSm::portGroupCollectionSmDel() { return portGroupCollectionSm_.del(); }

void EsxSm::handleInitialized() {
  initializedIs(true);
  portGroupCollectionSmIs(esxHost(), guestWatchSm_);
}

void EsxSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on)) notificationActiveIs(on, orbEsxHost_, portGroupCollectionSm_);
}

void EsxSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbEsxHost_); }

EsxSm::Ptr esxSmFactory(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost, GuestWatchSessSm* guestWatchSm) {
  return startedSm<EsxSm>(esxHost, guestWatchSm);
}

}  // namespace GuestWatch
