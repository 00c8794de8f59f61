#pragma once

#include <string>
#include <vector>

#include "platform/vmwarevi/InventoryData.h"
#include "platform/vmwarevi/soap/VimTypes.h"

namespace VmwareVI::Soap {

// The neighbours of a host's physical NICs as the library's inventory shows them. A NIC's neighbour is
// its LLDP neighbour when it has one, named by its chassis id (a MAC address in Lan::EthAddr's text
// form, so that a switch finds its own bridge MAC), else its CDP neighbour, named by its device id; the
// hint carries that one neighbour only. NICs are named by device, as the host's records name them.
Data::HostHints hostHints(std::string const& hostKey, std::vector<PhysicalNicHint> const& hints);

}  // namespace VmwareVI::Soap
