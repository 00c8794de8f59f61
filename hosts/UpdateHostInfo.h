#pragma once

#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// Copies the host, the uplink and the virtual switch behind an interface into its status entry. The host
// must belong to an inventory (its datacenter name comes from there).
void updateHostInfo(IntfStatus::Ptr const& intfStatus, Orb::Ptr<VmwareVI::EsxHost const> const& esxHost,
                    Orb::Ptr<VmwareVI::Pnic const> const& pnic);

// The name of the host's datacenter; empty when the inventory does not know it.
Orb::String8 datacenterOf(VmwareVI::EsxHost const& esxHost);

}  // namespace GuestWatch
