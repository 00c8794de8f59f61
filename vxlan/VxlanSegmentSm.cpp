#include "vxlan/VxlanSegmentSm.h"

#include "session/SmSupport.h"

namespace GuestWatch {

VxlanSegmentSm::VxlanSegmentSm(Orb::Ptr<VmwareVI::VS const> const& vs, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm)
    : guestWatchSm_(guestWatchSm.ptr()) {
  if (vs) orbVs_.reactorIs(newVs(vs));
}

VxlanSegmentSm::~VxlanSegmentSm() {
  zombieReactorsIs(true, orbVs_);
  orphanReactors(orbVs_);
}

Orb::Ptr<VxlanSegmentSm::OrbVs> VxlanSegmentSm::newVs(Orb::Ptr<VmwareVI::VS const> const& vs) {
  return newReactor<OrbVs>(vs, this);
}

void VxlanSegmentSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on)) notificationActiveIs(on, orbVs_);
}

void VxlanSegmentSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbVs_); }

}  // namespace GuestWatch
