/*
 * Copies a VMkernel NIC's address into the status entry of the VTEP that its port group stands
 * for, and tells which port groups may yet turn out to be one.
 */
#include "vxlan/AssignVtepIp.h"

#include "platform/orb/Trace.h"
#include "vxlan/VtepName.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

// The trace comes before the VTEP lookup: it is written also when nothing is.
VtepRole::Ptr assignVtepIp(PortGroup const& portGroup, Status const& status, VmwareVI::EsxHost const& esxHost,
                           VmwareVI::Vnic const& vnic) {
  GW_TRACE(8, "void GuestWatch::assignVtepIp(PortGroup, Status, EsxHost, Vnic)");
  auto const& role = portGroup.role();
  if (role->kind() != PortGroupRole::kVtepKind) return nullptr;
  auto const& ip = vnic.ipAddrWithMask();
  GW_TRACE(9, "Assigned vtep ip " << ip << " to " << portGroup.name());
  auto const vtep = status.vtep(role->name());
  if (!vtep) return nullptr;
  // Looks for the host's entry first and creates one only if there is none, so a repeated call
  // updates the address.
  auto const nic = vtep->vtepHostNic(esxHost.name());
  (nic ? nic : vtep->vtepHostNicIs(esxHost.name()))->ipAddrIs(ip);
  return vtep;
}

bool mayBecomeVtep(PortGroup const& portGroup) {
  auto const& role = portGroup.role();
  // The role may be null here; such a port group is judged by its name alone.
  if (role && role->kind() == PortGroupRole::kLogicalSwitchKind) return false;
  return mayBeVtepName(portGroup.pgName().stringValue());
}

}  // namespace GuestWatch
