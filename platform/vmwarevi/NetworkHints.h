#pragma once

#include <string>
#include <vector>

#include "platform/vmwarevi/InventoryData.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace VmwareVI {

// Applies the answer of a host network-information query (loop thread). First the interface-to-host map:
// an entry named after the port a NIC's neighbour reports gets that host and NIC when the neighbour is
// this switch, that is when its device id or chassis id is the bridge MAC address (in any MAC text form).
// Then each NIC's neighbour fields, the device id and the interface last, so that the map is in place
// when their readers are told; a NIC newly tied to a map entry then gets a new configId, for the readers
// that match on the map alone (a neighbour that names the switch, not its MAC). CDP is preferred to LLDP. Hosts and
// NICs the inventory does not hold are skipped; map entries no NIC names keep what they have.
void applyNetworkHints(VI& vi, std::vector<Data::HostHints> const& hints, std::string const& bridgeMacAddr);

}  // namespace VmwareVI
