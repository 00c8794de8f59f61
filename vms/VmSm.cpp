#include "vms/VmSm.h"

#include "platform/orb/Trace.h"
#include "session/SmSupport.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VmSm::VmSm(Orb::Ptr<VmwareVI::Vm const> const& vm, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm)
    : guestWatchSm_(guestWatchSm.ptr()) {
  if (vm) orbVm_.reactorIs(newVm(vm));
}

VmSm::~VmSm() {
  zombieReactorsIs(true, orbVm_);
  orphanReactors(orbVm_);
}

Orb::Ptr<VmSm::OrbVm> VmSm::newVm(Orb::Ptr<VmwareVI::Vm const> const& vm) { return newReactor<OrbVm>(vm, this); }

void VmSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::VmSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
}

void VmSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on)) notificationActiveIs(on, orbVm_);
}

void VmSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbVm_); }

VmSm::Ptr vmSmFactory(Orb::Ptr<VmwareVI::Vm const> const& vm, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm) {
  return startedSm<VmSm>(vm, guestWatchSm);
}

}  // namespace GuestWatch
