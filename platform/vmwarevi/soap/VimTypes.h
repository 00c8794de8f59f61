#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the vSphere client reads, as plain data. Members keep the vSphere API's names; only what the
// agent uses is kept. A member named `xsiType` holds the data object's concrete type.
namespace VmwareVI::Soap {

struct MoRef {
  std::string type;   // e.g. "HostSystem"
  std::string value;  // e.g. "host-21"
  bool empty() const { return value.empty(); }
  friend bool operator==(MoRef const&, MoRef const&) = default;
};

struct AboutInfo {
  std::string fullName;
  std::string version;
  std::string apiType;
  std::string apiVersion;
  std::string instanceUuid;
};

struct ServiceContent {
  MoRef rootFolder;
  MoRef propertyCollector;
  MoRef viewManager;
  MoRef sessionManager;
  MoRef eventManager;
  AboutInfo about;
};

// An event of vCenter's list as QueryEvents answers it; `message` is set for the general events.
struct LoggedEvent {
  std::string xsiType;
  std::string message;
};

struct UserSession {
  std::string key;
  std::string userName;
  std::string fullName;
};

// --- HostSystem config.network

struct LinkSpeed {
  std::int32_t speedMb = 0;
  bool duplex = false;
};

struct PhysicalNicSpec {
  std::optional<LinkSpeed> linkSpeed;  // unset: auto-negotiation
};

struct PhysicalNic {
  std::string key;
  std::string device;
  std::string mac;
  std::string driver;
  std::optional<LinkSpeed> linkSpeed;  // unset: link down
  PhysicalNicSpec spec;
  std::string pci;  // the id of its PCI device
};

// One PCI device of a host (HostPciDevice); the NICs name theirs by id.
struct HostPciDevice {
  std::string id;
  std::string vendorName;
  std::string deviceName;
};

struct HostIpConfig {
  bool dhcp = false;
  std::string ipAddress;
  std::string subnetMask;
};

struct DvsPortConnection {
  std::string switchUuid;
  std::string portgroupKey;
  std::string portKey;
};

struct HostVirtualNicSpec {
  HostIpConfig ip;
  std::string mac;
  std::optional<DvsPortConnection> distributedVirtualPort;
  std::string portgroup;
  std::int32_t mtu = 0;
};

struct HostVirtualNic {  // VMkernel NIC
  std::string device;
  std::string key;
  std::string portgroup;  // standard port group name; empty on a distributed port
  std::string port;
  HostVirtualNicSpec spec;
};

struct HostVirtualSwitch {
  std::string name;
  std::string key;
  std::int32_t mtu = 0;
  std::vector<std::string> portgroup;  // HostPortGroup keys
  std::vector<std::string> pnic;       // PhysicalNic keys
};

struct HostPortGroupSpec {
  std::string name;
  std::int32_t vlanId = 0;  // 4095: all VLANs (trunk)
  std::string vswitchName;
};

struct HostPortGroup {
  std::string key;
  std::string vswitch;  // HostVirtualSwitch key
  HostPortGroupSpec spec;
};

struct KeyValue {
  std::string key;
  std::string value;
};

struct PnicSpec {  // DistributedVirtualSwitchHostMemberPnicSpec
  std::string pnicDevice;
  std::string uplinkPortKey;
  std::string uplinkPortgroupKey;
};

struct PnicBacking {  // DistributedVirtualSwitchHostMemberBacking
  std::string xsiType;
  std::vector<PnicSpec> pnicSpec;
};

struct HostProxySwitchSpec {
  PnicBacking backing;
};

struct HostProxySwitch {  // a host's part of a distributed switch
  std::string dvsUuid;
  std::string dvsName;
  std::string key;
  std::int32_t mtu = 0;
  std::vector<std::string> pnic;     // PhysicalNic keys
  std::vector<KeyValue> uplinkPort;  // uplink port key -> uplink name
  HostProxySwitchSpec spec;
};

// --- HostSystem summary.hardware

struct ElementDescription {
  std::string key;  // e.g. "ServiceTag"
  std::string label;
};

struct HostSystemIdentificationInfo {
  std::string identifierValue;
  ElementDescription identifierType;
};

struct HostHardwareSummary {
  std::string vendor;
  std::string model;
  std::string uuid;
  std::vector<HostSystemIdentificationInfo> otherIdentifyingInfo;
  std::string cpuModel;
  std::int32_t cpuMhz = 0;
  std::int32_t numCpuPkgs = 0;
  std::int32_t numCpuCores = 0;
  std::int32_t numCpuThreads = 0;
};

// --- VirtualMachine config.hardware.device (only the network adapters are kept)

struct Description {
  std::string label;
  std::string summary;
};

struct VirtualDeviceConnectInfo {
  bool startConnected = false;
  bool connected = false;
};

// One of VirtualEthernetCardNetworkBackingInfo (deviceName, network),
// VirtualEthernetCardDistributedVirtualPortBackingInfo (port) or
// VirtualEthernetCardOpaqueNetworkBackingInfo (opaqueNetworkId, opaqueNetworkType), told by xsiType.
struct EthernetCardBacking {
  std::string xsiType;
  std::string deviceName;
  MoRef network;
  DvsPortConnection port;
  std::string opaqueNetworkId;
  std::string opaqueNetworkType;
};

struct VirtualEthernetCard {
  std::string xsiType;  // e.g. "VirtualVmxnet3"
  std::int32_t key = 0;
  Description deviceInfo;
  EthernetCardBacking backing;
  VirtualDeviceConnectInfo connectable;
  std::string addressType;
  std::string macAddress;
};

// --- DistributedVirtualPortgroup config.defaultPortConfig.vlan

struct NumericRange {
  std::int32_t start = 0;
  std::int32_t end = 0;
};

struct DvsVlanSpec {
  enum class Kind {
    none,    // unset, or a type this client does not know
    vlanId,  // VmwareDistributedVirtualSwitchVlanIdSpec (0: none)
    trunk,   // VmwareDistributedVirtualSwitchTrunkVlanSpec
    pvlan,   // VmwareDistributedVirtualSwitchPvlanSpec
  };
  Kind kind = Kind::none;
  std::int32_t vlanId = 0;
  std::vector<NumericRange> trunkRanges;
  std::int32_t pvlanId = 0;
};

// --- HostNetworkSystem.QueryNetworkHint

struct CdpInfo {  // PhysicalNicCdpInfo
  std::string devId;
  std::string portId;
  std::string address;
  std::string mgmtAddr;
  std::string systemName;
  std::string hardwarePlatform;
};

struct LldpInfo {  // LinkLayerDiscoveryProtocolInfo
  std::string chassisId;
  std::string portId;
  std::string systemName;           // the "System Name" parameter
  std::vector<KeyValue> parameter;  // all parameters, values as text
};

struct PhysicalNicHint {
  std::string device;
  std::optional<CdpInfo> cdp;
  std::optional<LldpInfo> lldp;
};

// --- DistributedVirtualSwitch.FetchDVPorts

// A port's counters (xsd:long); a negative one is not available.
struct DvsPortStatistics {
  std::int64_t packetsInUnicast = 0;
  std::int64_t packetsInMulticast = 0;
  std::int64_t packetsInBroadcast = 0;
  std::int64_t packetsOutUnicast = 0;
  std::int64_t packetsOutMulticast = 0;
  std::int64_t packetsOutBroadcast = 0;
  std::int64_t bytesInUnicast = 0;
  std::int64_t bytesInMulticast = 0;
  std::int64_t bytesInBroadcast = 0;
  std::int64_t bytesOutUnicast = 0;
  std::int64_t bytesOutMulticast = 0;
  std::int64_t bytesOutBroadcast = 0;
};

struct DvsPortState {
  std::optional<DvsPortStatistics> stats;
};

struct DistributedVirtualPort {
  std::string key;
  std::optional<DvsPortState> state;
};

// --- EventHistoryCollector.latestPage

struct HostEventArgument {
  std::string name;
  MoRef host;
};

struct VmEventArgument {
  std::string name;
  MoRef vm;
};

// An event of a VM moving to another host; xsiType names the event (e.g. "VmMigratedEvent").
struct VmMoveEvent {
  std::string xsiType;
  std::int64_t key = 0;  // grows with every event vCenter logs
  HostEventArgument host;
  VmEventArgument vm;
  HostEventArgument destHost;  // in the events of a move under way or failed
};

// --- PropertyCollector.WaitForUpdatesEx

// The properties the inventory filter asks for (see VimProperties.h for type and path).
enum class Property {
  unknown,  // a path this client did not ask for: no value decoded
  name,
  parent,
  hostPnics,
  hostVnics,
  hostVswitches,
  hostPortGroups,
  hostProxySwitches,
  hostHardware,
  hostPciDevices,
  hostNetworkSystem,
  vmHost,
  vmPowerState,           // "poweredOn", "poweredOff", "suspended"
  vmFaultToleranceState,  // "notConfigured", "disabled", "enabled", "needSecondary", "starting", "running"
  vmEthernetCards,
  vmTemplate,  // "true" for a template
  vmFtRole,    // fault tolerance role: "1" primary, higher secondary; unset without fault tolerance
  dvsUuid,
  portgroupKey,
  portgroupDvs,
  portgroupVlan,
  datacenterHostFolder,
  eventPage,  // the event collector's latestPage
};

// Empty (monostate) when the property is unset or removed, or its path is unknown.
using PropertyValue =
    std::variant<std::monostate, std::string, MoRef, HostHardwareSummary, std::vector<HostPciDevice>,
                 std::vector<PhysicalNic>, std::vector<HostVirtualNic>, std::vector<HostVirtualSwitch>,
                 std::vector<HostPortGroup>, std::vector<HostProxySwitch>, std::vector<VirtualEthernetCard>,
                 DvsVlanSpec, std::vector<VmMoveEvent>>;

enum class ChangeOp { assign, add, remove, indirectRemove };

struct PropertyChange {
  std::string path;
  Property property = Property::unknown;
  ChangeOp op = ChangeOp::assign;
  PropertyValue value;
};

enum class UpdateKind { enter, modify, leave };

struct ObjectUpdate {
  UpdateKind kind = UpdateKind::enter;
  MoRef obj;  // object type and reference
  std::vector<PropertyChange> changeSet;
};

struct UpdateSet {
  std::string version;     // pass to the next wait
  bool truncated = false;  // more is ready: wait again at once
  std::vector<ObjectUpdate> objects;
};

// Takes each object of an answer as soon as it is read, so that a large answer is never held whole.
using ObjectSink = std::function<void(ObjectUpdate&&)>;

}  // namespace VmwareVI::Soap
