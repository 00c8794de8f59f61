/*
 * Turns changes of the VM and its vNIC into a new placement: the change handlers trace themselves
 * and end in doUpdateVmEntry, which writes the vNIC's entries afresh. Those for name, power state
 * and FT status do nothing until handleInitialized has set the flag.
 */
#include "vms/VnicSm.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VnicSm::~VnicSm() {
  doDestroy();
  orbTearDown();
}

void VnicSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::VnicSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
}

void VnicSm::handleVmName() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::VnicSm::handleVmName() : " << in_.vnic->label());
  doUpdateVmEntry();
}

// Notifications reach the machine only once it is initialised.
void VnicSm::handleConfigId() {
  GW_TRACE(8, "void GuestWatch::VnicSm::handleConfigId() : " << in_.vnic->label());
  doUpdateVmEntry();
}

void VnicSm::handlePowerState() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::VnicSm::handlePowerState()");
  doUpdateVmEntry();
}

void VnicSm::handleFtStatus() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::VnicSm::handleFTStatus()");
  doUpdateVmEntry();
}

}  // namespace GuestWatch
