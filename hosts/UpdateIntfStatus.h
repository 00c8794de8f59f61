#pragma once

#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Ties the interface the NIC's neighbour names to the host and uplink: an interface that changes host or
// virtual switch starts afresh (keeping its port-channel) and gets the VM entries of that host again.
// Replaces the entry by an empty one of the same name and port-channel; a member first leaves its
// port-channel's VM entries. Returns the new entry.
IntfStatus::Ptr restartIntfStatus(Status::Ptr const& status, IntfStatus::Ptr const& entry);

void updateIntfStatus(GuestWatchSessSm& guestWatchSessSm, Orb::Ptr<VmwareVI::EsxHost const> const& esxHost,
                      Orb::Ptr<VmwareVI::Pnic const> const& pnic);

}  // namespace GuestWatch
