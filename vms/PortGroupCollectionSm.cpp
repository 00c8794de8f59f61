#include "vms/PortGroupCollectionSm.h"

namespace GuestWatch {

PortGroupCollectionSm::PortGroupCollectionSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) {
  orbPortGroupCollection_.is(in.portGroupCollection, this);
}

void PortGroupCollectionSm::handleInitialized() {
  initializedIs(true);
  handlePortGroup();
}

// The port-group machines are not built yet: the pass has nothing to create.
void PortGroupCollectionSm::handlePortGroup() {}

}  // namespace GuestWatch
