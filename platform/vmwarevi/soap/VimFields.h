/*
 * Defines one fieldsOf() overload per data object, each returning a static table that pairs child
 * element names with struct members. readFields() in VimDecode.h looks each child up there by
 * local name, and a member that is itself a data object is read through its own table, so nested
 * answers decode recursively. Row order does not matter, but table order does: a nested type's
 * table stands above the one that uses it, so that it is declared when the reader is instantiated.
 */
#pragma once

#include <span>

#include "platform/vmwarevi/soap/VimDecode.h"
#include "platform/vmwarevi/soap/VimTypes.h"

// The decoding tables of the data objects the client reads (leaves first). Element names are the
// vSphere API's, which the members share.
namespace VmwareVI::Soap {

// One name serves as both member and element: GW_VIM_FIELD(AboutInfo, version) becomes
// field<&AboutInfo::version>("version"). Renaming a member therefore changes the element looked
// for, and since unlisted elements are skipped, the member would stay at its default without an
// error.
#define GW_VIM_FIELD(Type, member) field<&Type::member>(#member)

// The parameter of fieldsOf() just selects the overload. `inline` lets several sources include the
// header, the static table outlives the call so that the span stays valid, and the closing
// static_assert takes up the semicolon after each use.
#define GW_VIM_FIELDS(Type, ...)                              \
  inline std::span<Field<Type> const> fieldsOf(Type const&) { \
    static constexpr Field<Type> fields[] = {__VA_ARGS__};    \
    return fields;                                            \
  }                                                           \
  static_assert(true)

// Elements missing from an answer leave their members as they were.
GW_VIM_FIELDS(AboutInfo, GW_VIM_FIELD(AboutInfo, fullName), GW_VIM_FIELD(AboutInfo, version),
              GW_VIM_FIELD(AboutInfo, apiType), GW_VIM_FIELD(AboutInfo, apiVersion),
              GW_VIM_FIELD(AboutInfo, instanceUuid));
// eventManager may be missing from the answer; its reference then stays empty, which the client's
// event methods test for.
GW_VIM_FIELDS(ServiceContent, GW_VIM_FIELD(ServiceContent, rootFolder), GW_VIM_FIELD(ServiceContent, propertyCollector),
              GW_VIM_FIELD(ServiceContent, viewManager), GW_VIM_FIELD(ServiceContent, sessionManager),
              GW_VIM_FIELD(ServiceContent, eventManager), GW_VIM_FIELD(ServiceContent, about));
// readFields() sets xsiType from the element's own xsi:type before it reads the children; that is
// how the kind of event is known.
GW_VIM_FIELDS(LoggedEvent, GW_VIM_FIELD(LoggedEvent, xsiType), GW_VIM_FIELD(LoggedEvent, message));
// The answer to login(). The session cookie is not part of it.
GW_VIM_FIELDS(UserSession, GW_VIM_FIELD(UserSession, key), GW_VIM_FIELD(UserSession, userName),
              GW_VIM_FIELD(UserSession, fullName));

GW_VIM_FIELDS(LinkSpeed, GW_VIM_FIELD(LinkSpeed, speedMb), GW_VIM_FIELD(LinkSpeed, duplex));
GW_VIM_FIELDS(PhysicalNicSpec, GW_VIM_FIELD(PhysicalNicSpec, linkSpeed));
// A link speed occurs twice: directly, as the link runs now, and inside spec, as it is configured.
// `pci` names the HostPciDevice with that id.
GW_VIM_FIELDS(PhysicalNic, GW_VIM_FIELD(PhysicalNic, key), GW_VIM_FIELD(PhysicalNic, device),
              GW_VIM_FIELD(PhysicalNic, mac), GW_VIM_FIELD(PhysicalNic, driver), GW_VIM_FIELD(PhysicalNic, linkSpeed),
              GW_VIM_FIELD(PhysicalNic, spec), GW_VIM_FIELD(PhysicalNic, pci));
// Supplies vendor and device names for a NIC, matched through `id`.
GW_VIM_FIELDS(HostPciDevice, GW_VIM_FIELD(HostPciDevice, id), GW_VIM_FIELD(HostPciDevice, vendorName),
              GW_VIM_FIELD(HostPciDevice, deviceName));
GW_VIM_FIELDS(HostIpConfig, GW_VIM_FIELD(HostIpConfig, dhcp), GW_VIM_FIELD(HostIpConfig, ipAddress),
              GW_VIM_FIELD(HostIpConfig, subnetMask));
// The three keys together place a port: the switch, its port group and the port in it.
GW_VIM_FIELDS(DvsPortConnection, GW_VIM_FIELD(DvsPortConnection, switchUuid),
              GW_VIM_FIELD(DvsPortConnection, portgroupKey), GW_VIM_FIELD(DvsPortConnection, portKey));
// An adapter is attached either to a standard port group, by name, or to a distributed port, so
// one of the two members normally stays empty.
GW_VIM_FIELDS(HostVirtualNicSpec, GW_VIM_FIELD(HostVirtualNicSpec, ip), GW_VIM_FIELD(HostVirtualNicSpec, mac),
              GW_VIM_FIELD(HostVirtualNicSpec, distributedVirtualPort), GW_VIM_FIELD(HostVirtualNicSpec, portgroup),
              GW_VIM_FIELD(HostVirtualNicSpec, mtu));
GW_VIM_FIELDS(HostVirtualNic, GW_VIM_FIELD(HostVirtualNic, device), GW_VIM_FIELD(HostVirtualNic, key),
              GW_VIM_FIELD(HostVirtualNic, portgroup), GW_VIM_FIELD(HostVirtualNic, port),
              GW_VIM_FIELD(HostVirtualNic, spec));
// portgroup and pnic are lists of keys, one element per entry.
GW_VIM_FIELDS(HostVirtualSwitch, GW_VIM_FIELD(HostVirtualSwitch, name), GW_VIM_FIELD(HostVirtualSwitch, key),
              GW_VIM_FIELD(HostVirtualSwitch, mtu), GW_VIM_FIELD(HostVirtualSwitch, portgroup),
              GW_VIM_FIELD(HostVirtualSwitch, pnic));
// The port group's own settings; vswitchName refers to the switch by name, while `vswitch` in the
// table below is a key.
GW_VIM_FIELDS(HostPortGroupSpec, GW_VIM_FIELD(HostPortGroupSpec, name), GW_VIM_FIELD(HostPortGroupSpec, vlanId),
              GW_VIM_FIELD(HostPortGroupSpec, vswitchName));
GW_VIM_FIELDS(HostPortGroup, GW_VIM_FIELD(HostPortGroup, key), GW_VIM_FIELD(HostPortGroup, vswitch),
              GW_VIM_FIELD(HostPortGroup, spec));
// A general pair; among others, queryNetworkHint() searches such pairs for the LLDP system name.
GW_VIM_FIELDS(KeyValue, GW_VIM_FIELD(KeyValue, key), GW_VIM_FIELD(KeyValue, value));
// Leads from a physical NIC to the uplink port it occupies. It is reached through three tables:
// spec, then backing, then pnicSpec.
GW_VIM_FIELDS(PnicSpec, GW_VIM_FIELD(PnicSpec, pnicDevice), GW_VIM_FIELD(PnicSpec, uplinkPortKey),
              GW_VIM_FIELD(PnicSpec, uplinkPortgroupKey));
GW_VIM_FIELDS(PnicBacking, GW_VIM_FIELD(PnicBacking, pnicSpec));
GW_VIM_FIELDS(HostProxySwitchSpec, GW_VIM_FIELD(HostProxySwitchSpec, backing));
// A host's part of a distributed switch; dvsUuid ties it to the switch.
GW_VIM_FIELDS(HostProxySwitch, GW_VIM_FIELD(HostProxySwitch, dvsUuid), GW_VIM_FIELD(HostProxySwitch, dvsName),
              GW_VIM_FIELD(HostProxySwitch, key), GW_VIM_FIELD(HostProxySwitch, mtu),
              GW_VIM_FIELD(HostProxySwitch, pnic), GW_VIM_FIELD(HostProxySwitch, uplinkPort),
              GW_VIM_FIELD(HostProxySwitch, spec));

GW_VIM_FIELDS(ElementDescription, GW_VIM_FIELD(ElementDescription, key), GW_VIM_FIELD(ElementDescription, label));
// The value means little alone: identifierType says what sort of identifier it is.
GW_VIM_FIELDS(HostSystemIdentificationInfo, GW_VIM_FIELD(HostSystemIdentificationInfo, identifierValue),
              GW_VIM_FIELD(HostSystemIdentificationInfo, identifierType));
GW_VIM_FIELDS(HostHardwareSummary, GW_VIM_FIELD(HostHardwareSummary, vendor), GW_VIM_FIELD(HostHardwareSummary, model),
              GW_VIM_FIELD(HostHardwareSummary, uuid), GW_VIM_FIELD(HostHardwareSummary, otherIdentifyingInfo),
              GW_VIM_FIELD(HostHardwareSummary, cpuModel), GW_VIM_FIELD(HostHardwareSummary, cpuMhz),
              GW_VIM_FIELD(HostHardwareSummary, numCpuPkgs), GW_VIM_FIELD(HostHardwareSummary, numCpuCores),
              GW_VIM_FIELD(HostHardwareSummary, numCpuThreads));

GW_VIM_FIELDS(Description, GW_VIM_FIELD(Description, label), GW_VIM_FIELD(Description, summary));
GW_VIM_FIELDS(VirtualDeviceConnectInfo, GW_VIM_FIELD(VirtualDeviceConnectInfo, startConnected),
              GW_VIM_FIELD(VirtualDeviceConnectInfo, connected));
// One table covers several backing types of the API: a standard network fills deviceName and
// network, a distributed port fills port, an opaque network its id and type. Members of the other
// kinds keep their defaults.
GW_VIM_FIELDS(EthernetCardBacking, GW_VIM_FIELD(EthernetCardBacking, deviceName),
              GW_VIM_FIELD(EthernetCardBacking, network), GW_VIM_FIELD(EthernetCardBacking, port),
              GW_VIM_FIELD(EthernetCardBacking, opaqueNetworkId), GW_VIM_FIELD(EthernetCardBacking, opaqueNetworkType));
// `key` identifies the card within its virtual machine.
GW_VIM_FIELDS(VirtualEthernetCard, GW_VIM_FIELD(VirtualEthernetCard, key),
              GW_VIM_FIELD(VirtualEthernetCard, deviceInfo), GW_VIM_FIELD(VirtualEthernetCard, backing),
              GW_VIM_FIELD(VirtualEthernetCard, connectable), GW_VIM_FIELD(VirtualEthernetCard, addressType),
              GW_VIM_FIELD(VirtualEthernetCard, macAddress));

GW_VIM_FIELDS(NumericRange, GW_VIM_FIELD(NumericRange, start), GW_VIM_FIELD(NumericRange, end));

GW_VIM_FIELDS(CdpInfo, GW_VIM_FIELD(CdpInfo, devId), GW_VIM_FIELD(CdpInfo, portId), GW_VIM_FIELD(CdpInfo, address),
              GW_VIM_FIELD(CdpInfo, mgmtAddr), GW_VIM_FIELD(CdpInfo, systemName),
              GW_VIM_FIELD(CdpInfo, hardwarePlatform));
// The neighbour's further details come as `parameter` pairs; systemName has no row because
// queryNetworkHint() fills it from them.
GW_VIM_FIELDS(LldpInfo, GW_VIM_FIELD(LldpInfo, chassisId), GW_VIM_FIELD(LldpInfo, portId),
              GW_VIM_FIELD(LldpInfo, parameter));
// Shortens the twelve counter rows below and is undefined right after them.
#define GW_VIM_STAT(member) GW_VIM_FIELD(DvsPortStatistics, member)
GW_VIM_FIELDS(DvsPortStatistics, GW_VIM_STAT(packetsInUnicast), GW_VIM_STAT(packetsInMulticast),
              GW_VIM_STAT(packetsInBroadcast), GW_VIM_STAT(packetsOutUnicast), GW_VIM_STAT(packetsOutMulticast),
              GW_VIM_STAT(packetsOutBroadcast), GW_VIM_STAT(bytesInUnicast), GW_VIM_STAT(bytesInMulticast),
              GW_VIM_STAT(bytesInBroadcast), GW_VIM_STAT(bytesOutUnicast), GW_VIM_STAT(bytesOutMulticast),
              GW_VIM_STAT(bytesOutBroadcast));
#undef GW_VIM_STAT
GW_VIM_FIELDS(DvsPortState, GW_VIM_FIELD(DvsPortState, stats));
// `key` is what fetchDvPorts() asks by, so callers can match ports to their request. The counters
// lie two levels down, in state and then stats.
GW_VIM_FIELDS(DistributedVirtualPort, GW_VIM_FIELD(DistributedVirtualPort, key),
              GW_VIM_FIELD(DistributedVirtualPort, state));
// Two rows are written out because member and element differ in name: connectedSwitchPort goes
// into cdp and lldpInfo into lldp. A NIC without an LLDP neighbour leaves lldp unset.
GW_VIM_FIELDS(PhysicalNicHint, GW_VIM_FIELD(PhysicalNicHint, device),
              field<&PhysicalNicHint::cdp>("connectedSwitchPort"), field<&PhysicalNicHint::lldp>("lldpInfo"));

GW_VIM_FIELDS(HostEventArgument, GW_VIM_FIELD(HostEventArgument, name), GW_VIM_FIELD(HostEventArgument, host));
GW_VIM_FIELDS(VmEventArgument, GW_VIM_FIELD(VmEventArgument, name), GW_VIM_FIELD(VmEventArgument, vm));
// An event that carries no destHost leaves that member at its default.
GW_VIM_FIELDS(VmMoveEvent, GW_VIM_FIELD(VmMoveEvent, key), GW_VIM_FIELD(VmMoveEvent, host),
              GW_VIM_FIELD(VmMoveEvent, vm), GW_VIM_FIELD(VmMoveEvent, destHost));

#undef GW_VIM_FIELDS
#undef GW_VIM_FIELD

}  // namespace VmwareVI::Soap
