#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"

// How a vNIC's attachment maps to the keys the status is organised by. A vNIC on a distributed port carries
// its port-group key and switch id; one on a standard switch names its port group by display name only,
// which is looked up among its host's port groups.
namespace GuestWatch {

// The host's first port group whose display name is `pgName` (exact, case-sensitive); null for none.
Orb::Ptr<VmwareVI::PortGroup const> findHostPortGroup(Orb::Ptr<VmwareVI::EsxHost const> host, Orb::String8 pgName);

// The key of the vNIC's port group in the inventory and the status; empty when it cannot be resolved.
// The inventory is not needed.
Orb::String8 findPortGroupKey(Orb::Ptr<VmwareVI::Vnic const> vnic, Orb::Ptr<VmwareVI::EsxHost const> host,
                              Orb::Ptr<VmwareVI::VI const> vi);

// The inventory's record of the vNIC's port group; null when it cannot be found.
Orb::Ptr<VmwareVI::PortGroup const> findPortGroup(Orb::Ptr<VmwareVI::Vnic const> vnic,
                                                  Orb::Ptr<VmwareVI::EsxHost const> host,
                                                  Orb::Ptr<VmwareVI::VI const> vi);

// The id of the vNIC's virtual switch, as the uplinks behind it report it: a standard switch's reference
// followed by the host's key. Empty when it cannot be resolved. The inventory is not needed.
Orb::String8 findSwitchId(Orb::Ptr<VmwareVI::Vnic const> vnic, Orb::Ptr<VmwareVI::EsxHost const> host,
                          Orb::Ptr<VmwareVI::VI const> vi);

}  // namespace GuestWatch
