#include "vms/PortGroupCollectionSm.h"

#include "common/DropChildOnOther.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

PortGroupCollectionSm::PortGroupCollectionSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) {
  orbPortGroupCollection_.is(in.portGroupCollection, this);
}

void PortGroupCollectionSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::PortGroupCollectionSm::handleInitialized()");
  initializedIs(true);
  handlePortGroup();
}

// A port group replaced by another object under its name replaces its machine, the old one going first.
void PortGroupCollectionSm::handlePortGroup(Orb::String8 const& name) {
  if (!initialized()) return;
  if (auto const pg = portGroupCollection()->portGroup(name)) {
    GW_TRACE(9, "New pgsm " << name);
    dropChildOnOther(portGroupSm_, name, pg, &PortGroupSm::viPortGroup);
    portGroupSmIs(pg, guestWatchSm_);
  } else {
    GW_TRACE(9, "Del pgsm " << name);
    portGroupSmDel(name);
  }
}

void PortGroupCollectionSm::handlePortGroup() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::PortGroupCollectionSm::handlePortGroup()");
  auto const collection = portGroupCollection();
  if (!collection) return;
  for (auto it = collection->portGroupIteratorConst(); it; ++it) {
    GW_TRACE(9, " pgsm " << it->name());
    dropChildOnOther(portGroupSm_, it.key(), it.ptr(), &PortGroupSm::viPortGroup);
    portGroupSmIs(it.ptr(), guestWatchSm_);
  }
}

}  // namespace GuestWatch
