#include "vxlan/VtepRegistrationSm.h"

#include "platform/orb/Trace.h"
#include "vms/PortGroupSm.h"
#include "vxlan/VtepName.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

Orb::Name VtepRegistrationSm::name() const { return in_.portGroup ? in_.portGroup->name() : Orb::Name(); }

// Ending itself here, while the owner is still creating it, leaves the owner without a machine.
void VtepRegistrationSm::handleInitialized() {
  GW_TRACE(8, "bool GuestWatch::VtepRegistrationSm::handleInitialized()");
  if (!name().empty()) handlePgName();
  initializedIs(true);
}

void VtepRegistrationSm::handlePgName() {
  GW_TRACE(8, "void GuestWatch::VtepRegistrationSm::handlePgName()");
  if (!mayBeVtepName(in_.portGroup->pgName().stringValue())) {
    in_.parent->vtepSmDel();
    return;
  }
  registerVtep();
}

// Reached from switch-reference changes without a name test: a machine still alive watches an empty or VTEP
// name, since every other name has ended it.
void VtepRegistrationSm::registerVtep() {
  GW_TRACE(8, "void GuestWatch::VtepRegistrationSm::registerVtep()");
  auto const pg = in_.portGroup;
  if (pg->pgName().empty() || pg->switchRef().empty()) return;
  GW_TRACE(9, "Registered VTEP for switch " << pg->switchRef());
  pg->roleIs(in_.status->vtepIs(pg->switchRef(), pg));
  in_.parent->vtepSmDel();
}

}  // namespace GuestWatch
