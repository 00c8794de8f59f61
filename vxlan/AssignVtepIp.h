#pragma once

#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// Writes the vmknic's address as its host's entry of the VTEP whose role the port group (with a role)
// holds. Returns that VTEP; null, writing nothing, when the role is no VTEP role or the status lacks it.
VtepRole::Ptr assignVtepIp(PortGroup const& portGroup, Status const& status, VmwareVI::EsxHost const& esxHost,
                           VmwareVI::Vnic const& vnic);

// A port group whose role is not (or not yet) a VTEP role but may become one: its display name is still
// unknown or a VTEP name, and it is bound to no logical switch.
bool mayBecomeVtep(PortGroup const& portGroup);

}  // namespace GuestWatch
