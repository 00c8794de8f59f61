/*
 * Keeps one port-group machine for each port group that a collection reports. A notification for
 * one name looks it up: a hit enters or renews its machine, a miss deletes it. Start-up walks the
 * whole collection through the same entering step. Until the machine is initialised, both handlers
 * return without doing anything.
 */
#include "vms/PortGroupCollectionSm.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void PortGroupCollectionSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::PortGroupCollectionSm::handleInitialized()");
  // Must come before the pass: handlePortGroup() returns at once while the flag is unset, and the
  // port groups already present would get no machine.
  initializedIs(true);
  handlePortGroup();
}

void PortGroupCollectionSm::enterPortGroup(Orb::Name const& name, Orb::Ptr<VmwareVI::PortGroup const> const& pg) {
  portGroupSm_.replace<&PortGroupSm::Inputs::viPortGroup>(name, {pg, in_.guestWatchSm}, Orb::released);
}

// A port group replaced by another object under its name replaces its machine, the old one going first.
void PortGroupCollectionSm::handlePortGroup(Orb::String8 const& name) {
  if (!initialized()) return;
  if (auto const pg = in_.portGroupCollection->portGroup(name)) {
    GW_TRACE(9, "New pgsm " << name);
    enterPortGroup(name, pg);
  } else {
    GW_TRACE(9, "Del pgsm " << name);
    portGroupSmDel(name);
  }
}

void PortGroupCollectionSm::handlePortGroup() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::PortGroupCollectionSm::handlePortGroup()");
  auto const collection = in_.portGroupCollection;
  if (!collection) return;
  for (auto it = collection->portGroupIteratorConst(); it; ++it) {
    GW_TRACE(9, " pgsm " << it->name());
    enterPortGroup(it.key(), it.ptr());
  }
}

}  // namespace GuestWatch
