#include "cli/ShowAllSnapshot.h"
#include "hosts/UpdateHostInfo.h"
#include "vms/FindPortGroup.h"

namespace GuestWatch {

// The interface status fill's host fields and the port-group look-ups of the VM entry placement.
ShowAllPlacement const& showAllPlacement() {
  static ShowAllPlacement const placement{
      .updateHostInfo = [](IntfStatus::Ptr entry, VmwareVI::EsxHost::PtrConst host,
                           VmwareVI::Pnic::PtrConst nic) { updateHostInfo(entry, host, nic); },
      .findSwitchId = findSwitchId,
      .findPortGroupKey = findPortGroupKey,
  };
  return placement;
}

}  // namespace GuestWatch
