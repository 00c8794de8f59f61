#pragma once

#include <functional>

#include "cli/StatusAll.h"
#include "platform/orb/Make.h"
#include "platform/switch/Lan.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// The look-ups that place hosts and vNICs in the snapshot: the same ones that fill the published status.
struct ShowAllPlacement {
  // Writes the entry's host, switch and uplink fields from the host and its NIC.
  std::function<void(IntfStatus::Ptr, VmwareVI::EsxHost::PtrConst, VmwareVI::Pnic::PtrConst)> updateHostInfo;
  // The switch id and the port-group key of a vNIC as seen from a host; empty when there is none.
  using VnicLookup =
      std::function<Orb::String8(VmwareVI::Vnic::PtrConst, VmwareVI::EsxHost::PtrConst, VmwareVI::VI::PtrConst)>;
  VnicLookup findSwitchId;
  VnicLookup findPortGroupKey;
};

// The placement the session's show-all uses.
ShowAllPlacement const& showAllPlacement();

inline StatusAll::Ptr statusAllFactory(Orb::Name const& name) { return Orb::make<StatusAll>(name); }

// Writes the segment's entry for `mac` from the VM and its vNIC; a later call for the same MAC wins whole.
void addVmEntry(PortGroupSegment::Ptr const& segment, Lan::EthAddr const& mac, VmwareVI::Vm::PtrConst const& vm,
                VmwareVI::Vnic::PtrConst const& vnic);

// The snapshot "All" of the inventory: per neighbour switch and interface the host behind it and the vNICs
// of the host's VMs on port groups the status publishes, those with `macFilter` only unless it is zero.
StatusAll::Ptr statusAllOf(VmwareVI::VI::PtrConst const& vi, Status const& status, Lan::EthAddr const& macFilter,
                           ShowAllPlacement const& placement);

}  // namespace GuestWatch
