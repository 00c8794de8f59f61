#pragma once

#include <map>

#include "vshield/VxlanInventoryMaps.h"

namespace GuestWatch {

// "segment name:VTEP address" -> the names of the segment's VMs behind that VTEP, joined by ", ".
using WireVtepToVmNamesMap = std::map<std::string, std::string>;

// Adds the VM names of every segment of `vs`, one per virtual NIC on the segment (in the models' orders).
void buildWireVtepToVmNamesMap(VmwareVI::VI::PtrConst const& vi, VmwareVI::VS::PtrConst const& vs,
                               WirePgToVtepPgMap const& wirePgToVtepPg, VtepPgToVmkMap const& vtepPgToVmk,
                               WireVtepToVmNamesMap& wireVtepToVmNames);

}  // namespace GuestWatch
