#pragma once

#include <map>
#include <vector>

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViVs.h"

namespace GuestWatch {

// The working data of one VXLAN view, built afresh per request.
using VxlanSegmentList = std::vector<Orb::Ptr<VmwareVI::VxlanSegment const>>;
// Wire port-group key -> the VTEP port group of its distributed switch.
using WirePgToVtepPgMap = std::map<Orb::String8, Orb::Ptr<VmwareVI::PortGroup const>>;
// "host:port group" -> the host's VMkernel NIC on that port group.
using VtepPgToVmkMap = std::map<Orb::String8, Orb::Ptr<VmwareVI::Vnic const>>;

// The builders add to what they are given.

// The segments whose network scope exists and is named `scope` (any name when `scope` is empty).
void buildListOfVxlanSegmentsInScope(VmwareVI::VS::PtrConst const& vs, Orb::String8 scope, VxlanSegmentList& segments);
// For each wire port group of the segments, the last port group (in inventory order) of its switch that is
// named after the VTEP port group of that switch.
void buildVirtualWirePgToVtepPgMap(VmwareVI::VI::PtrConst const& vi, VxlanSegmentList const& segments,
                                   WirePgToVtepPgMap& map);
// Every VMkernel NIC of every host.
void buildVtepPgToVmkMap(VmwareVI::VI::PtrConst const& vi, VtepPgToVmkMap& map);

// Whether `pgName` names the VTEP port group of the switch `switchRef`: the VTEP prefix, the reference,
// then "-" or the end, so that dvs-2 does not take dvs-21's. An empty reference names none.
bool vtepPgOfSwitch(std::string const& pgName, std::string const& switchRef);

}  // namespace GuestWatch
