#include "cli/ShowAllSnapshot.h"
#include "vms/FindPortGroup.h"

namespace GuestWatch {

// The port-group look-ups of the VM entry placement. updateHostInfo comes with the host machines: until then
// no host field is written, so every neighbour interface shows with "--".
ShowAllPlacement const& showAllPlacement() {
  static ShowAllPlacement const placement{
      .updateHostInfo = [](IntfStatus::Ptr, VmwareVI::EsxHost::PtrConst, VmwareVI::Pnic::PtrConst) {},
      .findSwitchId = findSwitchId,
      .findPortGroupKey = findPortGroupKey,
  };
  return placement;
}

}  // namespace GuestWatch
