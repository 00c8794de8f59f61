#include "vms/VmSm.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VmSm::VmSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) { orbVm_.is(in.vm, this); }

void VmSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::VmSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
}

}  // namespace GuestWatch
