#pragma once

#include <functional>

#include "vshield/VxlanInventoryMaps.h"

namespace GuestWatch {

// What a row of either VXLAN view stands for: a segment, one of its wire port groups' VTEP port group,
// and a host with a VMkernel NIC on it.
struct VtepRow {
  VmwareVI::VxlanSegment const& segment;
  VmwareVI::PortGroup const& vtepPg;
  VmwareVI::EsxHost const& host;
  VmwareVI::Vnic const& vmk;
};

// How the two views trace the walk: the VM view names each host and puts a blank before "...".
struct VtepRowTraces {
  bool hosts;
  char const* vmkMissingTail;
};

// Calls `row` segment by segment, wire port group by wire port group, host by host (in the models'
// orders), skipping wire port groups without a VTEP port group and hosts without a NIC on it.
void forEachVtepRow(VmwareVI::VI const& vi, VxlanSegmentList const& segments, WirePgToVtepPgMap const& wirePgToVtepPg,
                    VtepPgToVmkMap const& vtepPgToVmk, VtepRowTraces const& traces,
                    std::function<void(VtepRow const&)> const& row);

}  // namespace GuestWatch
