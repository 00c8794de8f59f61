/*
 * Resolves a vNIC's attachment to its port-group key, its port-group record or its switch id. A
 * vNIC with a port key is on a distributed port: key and switch id are read from the vNIC itself,
 * and the record is fetched from the inventory. Otherwise the port-group name is searched for on
 * the host and the answer is taken from the record found. The three lookups share no state and
 * make the same tests in the same order, so they agree on the port group.
 */
#include "vms/FindPortGroup.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// A standard-switch vNIC's port group on its host; the level-0 trace when the host has none of that name.
// Call only for a vNIC without a distributed port and with a port-group name.
Orb::Ptr<VmwareVI::PortGroup const> hostPortGroupOf(VmwareVI::Vnic const& vnic,
                                                    Orb::Ptr<VmwareVI::EsxHost const> const& host) {
  auto pg = findHostPortGroup(host, vnic.portGroup());
  if (!pg) GW_TRACE(0, "PortGroup " << vnic.portGroup() << " does not exist on host " << host->hostName());
  return pg;
}

bool onDistributedPort(VmwareVI::Vnic const& vnic) { return !vnic.portKey().empty(); }

}  // namespace

Orb::Ptr<VmwareVI::PortGroup const> findHostPortGroup(Orb::Ptr<VmwareVI::EsxHost const> host, Orb::String8 pgName) {
  GW_TRACE(5, "GuestWatch::findHostPortGroup(Orb::Ptr<VmwareVI::EsxHost const>, Orb::String8)");
  // Host port groups are keyed by their own key, not by display name, and several may share a
  // name, so this walks them and stops at the first match.
  for (auto it = host->portGroupIteratorConst(); it; ++it)
    if (it->pgName() == pgName) return it.ptr();
  return nullptr;
}

Orb::String8 findPortGroupKey(Orb::Ptr<VmwareVI::Vnic const> vnic, Orb::Ptr<VmwareVI::EsxHost const> host,
                              Orb::Ptr<VmwareVI::VI const>) {
  GW_TRACE(5,
           "GuestWatch::findPortGroupKey(Orb::Ptr<VmwareVI::Vnic const>, Orb::Ptr<VmwareVI::EsxHost const>, "
           "Orb::Ptr<VmwareVI::VI const>)");
  // Returned as it stands, without asking the inventory: a group missing there still yields its
  // key here, while findPortGroup() gives null.
  if (onDistributedPort(*vnic)) return vnic->portGroup();
  // Without a name there is nothing to look up; stopping here also avoids a level-0 trace about a
  // port group with no name.
  if (vnic->portGroup().empty()) return Orb::String8();
  auto const pg = hostPortGroupOf(*vnic, host);
  return pg ? Orb::String8(pg->name()) : Orb::String8();
}

Orb::Ptr<VmwareVI::PortGroup const> findPortGroup(Orb::Ptr<VmwareVI::Vnic const> vnic,
                                                  Orb::Ptr<VmwareVI::EsxHost const> host,
                                                  Orb::Ptr<VmwareVI::VI const> vi) {
  GW_TRACE(5,
           "GuestWatch::findPortGroup(Orb::Ptr<VmwareVI::Vnic const>, Orb::Ptr<VmwareVI::EsxHost const>, "
           "Orb::Ptr<VmwareVI::VI const>)");
  if (onDistributedPort(*vnic)) return vi->portGroup(vnic->portGroup());
  if (vnic->portGroup().empty()) return nullptr;
  return hostPortGroupOf(*vnic, host);
}

Orb::String8 findSwitchId(Orb::Ptr<VmwareVI::Vnic const> vnic, Orb::Ptr<VmwareVI::EsxHost const> host,
                          Orb::Ptr<VmwareVI::VI const>) {
  if (onDistributedPort(*vnic)) return vnic->switchId();
  if (vnic->portGroup().empty()) return Orb::String8();
  auto const pg = hostPortGroupOf(*vnic, host);
  // Reference "vs1" on the host with key "host-7" gives "vs1host-7"; the host's key keeps equal
  // references on different hosts apart.
  return pg ? Orb::String8(pg->switchRef().stringValue() + host->name().stringValue()) : Orb::String8();
}

}  // namespace GuestWatch
