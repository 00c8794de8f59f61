#pragma once

#include "platform/vmwarevi/InventoryData.h"

namespace VmwareVI::Data {

// The configuration id of a NIC record: a different one whenever the NIC's switch data (switch, uplink,
// device name, MTU) differ, so that readers of the interface it is cabled to follow a NIC moved to
// another switch. Never 0.
Orb::U32 pnicConfigId(Pnic const& p);

}  // namespace VmwareVI::Data
