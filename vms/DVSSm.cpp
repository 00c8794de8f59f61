#include "vms/DVSSm.h"

#include "session/SmSupport.h"

namespace GuestWatch {

DVSSm::DVSSm(Orb::Ptr<VmwareVI::DVS const> const& dvs, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm)
    : guestWatchSm_(guestWatchSm.ptr()) {
  if (dvs) orbDvs_.reactorIs(newDvs(dvs));
}

DVSSm::~DVSSm() {
  zombieReactorsIs(true, orbDvs_);
  orphanReactors(orbDvs_);
}

Orb::Ptr<DVSSm::OrbDvs> DVSSm::newDvs(Orb::Ptr<VmwareVI::DVS const> const& dvs) {
  return newReactor<OrbDvs>(dvs, this);
}

void DVSSm::handleInitialized() { initializedIs(true); }

void DVSSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on)) notificationActiveIs(on, orbDvs_);
}

void DVSSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbDvs_); }

DVSSm::Ptr dvsSmFactory(Orb::Ptr<VmwareVI::DVS const> const& dvs, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm) {
  return startedSm<DVSSm>(dvs, guestWatchSm);
}

}  // namespace GuestWatch
