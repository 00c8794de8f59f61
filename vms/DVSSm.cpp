#include "vms/DVSSm.h"

#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

Orb::Name DVSSm::name() const {
  auto const& d = in_.dvs.value;
  return d ? d->name() : Orb::Name();
}

void DVSSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::DVSSm::handleInitialized()");
  initializedIs(true);
}

// The interfaces behind the switch are those whose switch id is its UUID; no UUID, no interface.
void DVSSm::handleDvsName(VmwareVI::DVS const& d) {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::DVSSm::handledvsName()( " << d.dvsName() << " )");
  if (d.uuId().empty()) return;
  for (auto it = in_.guestWatchSm->status()->intfStatusIterator(); it; ++it) {
    if (it->switchId() != d.uuId()) continue;
    GW_TRACE(8, "changing switch " << d.uuId() << " name to " << d.dvsName() << " intf " << it->name());
    it->switchNameIs(d.dvsName());
  }
}

}  // namespace GuestWatch
