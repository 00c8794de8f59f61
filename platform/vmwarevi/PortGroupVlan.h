#pragma once

#include "platform/vmwarevi/InventoryData.h"

namespace VmwareVI::Data {

// Fills the VLAN fields of a port group from the VLAN id vCenter shows: 0 none, 4095 (standard switches)
// every VLAN, any other one VLAN.
void portGroupVlanIs(PortGroup& pg, Orb::S32 vlan);

}  // namespace VmwareVI::Data
