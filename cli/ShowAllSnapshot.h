#pragma once

#include "cli/StatusAll.h"
#include "platform/orb/Make.h"
#include "platform/switch/Lan.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

inline StatusAll::Ptr statusAllFactory(Orb::Name const& name) { return Orb::make<StatusAll>(name); }

// Writes the segment's entry for `mac` from the VM and its vNIC; a later call for the same MAC wins whole.
void addVmEntry(PortGroupSegment::Ptr const& segment, Lan::EthAddr const& mac, VmwareVI::Vm::PtrConst const& vm,
                VmwareVI::Vnic::PtrConst const& vnic);

// The snapshot "All" of the inventory: per neighbour switch and interface the host behind it and the vNICs
// of the host's VMs on port groups the status publishes, those with `macFilter` only unless it is zero.
StatusAll::Ptr statusAllOf(VmwareVI::VI::PtrConst const& vi, Status const& status, Lan::EthAddr const& macFilter);

}  // namespace GuestWatch
