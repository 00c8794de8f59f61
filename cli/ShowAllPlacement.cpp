#include "cli/ShowAllSnapshot.h"

namespace GuestWatch {

// Stand-ins until hosts/ and vms/ provide updateHostInfo, findSwitchId and findPortGroupKey, which take
// these places then: no host field is written and no vNIC is placed, so every neighbour interface shows
// with "--" and no VMs.
ShowAllPlacement const& showAllPlacement() {
  static ShowAllPlacement const placement{
      .updateHostInfo = [](IntfStatus::Ptr, VmwareVI::EsxHost::PtrConst, VmwareVI::Pnic::PtrConst) {},
      .findSwitchId = [](VmwareVI::Vnic::PtrConst, VmwareVI::EsxHost::PtrConst,
                         VmwareVI::VI::PtrConst) { return Orb::String8(); },
      .findPortGroupKey = [](VmwareVI::Vnic::PtrConst, VmwareVI::EsxHost::PtrConst,
                             VmwareVI::VI::PtrConst) { return Orb::String8(); },
  };
  return placement;
}

}  // namespace GuestWatch
