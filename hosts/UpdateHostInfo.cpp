/*
 * Fills an interface's status entry field by field from the host and the NIC behind it, taking the
 * datacenter name from the inventory that is the host's parent.
 */
#include "hosts/UpdateHostInfo.h"

#include <algorithm>

namespace GuestWatch {

Orb::String8 datacenterOf(VmwareVI::EsxHost const& esxHost) {
  // The cast gives null when the host has no parent or the parent is not a VI; the name is then
  // empty.
  auto const* const vi = dynamic_cast<VmwareVI::VI const*>(esxHost.parent());
  return vi ? vi->dcRefTodcName(esxHost.dcRef()) : Orb::String8();
}

void updateHostInfo(IntfStatus::Ptr const& intfStatus, Orb::Ptr<VmwareVI::EsxHost const> const& esxHost,
                    Orb::Ptr<VmwareVI::Pnic const> const& pnic) {
  auto& entry = *intfStatus;
  auto const& host = *esxHost;
  auto const& nic = *pnic;
  entry.hostRefIs(host.name());
  entry.switchIdIs(nic.switchId());
  entry.hostNameIs(host.hostName());
  entry.pnicKeyIs(nic.name());
  entry.cpuDescriptionIs(host.cpuDescription());
  entry.numCpusIs(host.numCpus());
  entry.numCoresIs(host.numCores());
  entry.hostVendorIs(host.vendor());
  entry.hostModelIs(host.model());
  entry.hostServiceTagIs(host.serviceTag());
  entry.pnicVendorIs(nic.vendor());
  entry.pnicModelIs(nic.model());
  // vCenter reports -1 for an MTU it does not know.
  entry.switchMtuIs(static_cast<Orb::U32>(std::max(nic.mtu(), 0)));
  // An empty dvsName means a standard switch: the uplink is the device itself and the host
  // resolves the switch id to a name. Otherwise both names come from the NIC.
  bool const standard = nic.dvsName().empty();
  entry.uplinkNameIs(standard ? nic.deviceName() : nic.uplinkName());
  entry.switchNameIs(standard ? host.vswitch(nic.switchId()) : nic.dvsName());
  entry.datacenterIs(datacenterOf(host));
}

}  // namespace GuestWatch
