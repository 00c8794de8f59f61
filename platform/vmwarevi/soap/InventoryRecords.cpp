// The records of the library's inventory as InventoryState makes them from vCenter's objects.
#include <arpa/inet.h>
#include <algorithm>
#include <bit>
#include <charconv>

#include "platform/vmwarevi/PnicConfigId.h"
#include "platform/vmwarevi/PortGroupVlan.h"
#include "platform/vmwarevi/soap/InventoryState.h"

namespace VmwareVI::Soap {

namespace {

// "100-200,300"; the first range also as sVlanId-eVlanId.
void trunkIs(Data::PortGroup& pg, std::vector<NumericRange> const& ranges) {
  // The trunk flag is set even when there are no ranges. The list then stays empty and sVlanId and
  // eVlanId keep the values they had.
  pg.trunk = true;
  for (auto const& r : ranges) {
    // The comma depends on text being there already, so {1-100, 200-300} gives "1-100,200-300"
    // with no leading comma.
    if (!pg.trunkAllowedVlans.empty()) pg.trunkAllowedVlans += ',';
    pg.trunkAllowedVlans += std::to_string(r.start);
    // A range of one VLAN is written as the single number: 300 to 300 gives "300".
    if (r.end != r.start) pg.trunkAllowedVlans += '-' + std::to_string(r.end);
  }
  // front() on an empty vector is undefined, hence the check.
  if (!ranges.empty()) {
    pg.sVlanId = ranges.front().start;
    pg.eVlanId = ranges.front().end;
  }
}

// The speed has to equal a table entry; a value in between, such as 20000, gives unknown.
Interface::EthSpeed ethSpeed(std::int32_t mbps) {
  using S = Interface::EthSpeed;
  static constexpr std::pair<std::int32_t, S> kSpeeds[] = {
      {10, S::speed10Mbps},    {100, S::speed100Mbps},    {1000, S::speed1Gbps},   {2500, S::speed2p5Gbps},
      {5000, S::speed5Gbps},   {10000, S::speed10Gbps},   {25000, S::speed25Gbps}, {40000, S::speed40Gbps},
      {50000, S::speed50Gbps}, {100000, S::speed100Gbps},
  };
  for (auto const& [m, s] : kSpeeds)
    if (m == mbps) return s;
  return S::unknown;
}

// "192.0.2.11" and "255.255.255.0" as 192.0.2.11/24; empty when either is not an IPv4 text.
Lan::IpAddrWithMask ipWithMask(HostIpConfig const& ip) {
  in_addr mask{};
  // inet_pton returns 1 for a well-formed address, so an empty or malformed mask ends here. The
  // address itself is checked by parse() below.
  if (ip.ipAddress.empty() || inet_pton(AF_INET, ip.subnetMask.c_str(), &mask) != 1) return {};
  int const length = std::popcount(ntohl(mask.s_addr));
  return Lan::IpAddrWithMask::parse(ip.ipAddress + "/" + std::to_string(length)).value_or(Lan::IpAddrWithMask());
}

// The number a reference ends with ("host-42": 42); 0 when there is none.
Orb::S32 refNumber(std::string const& ref) {
  // In "host-42" the last character that is not a digit stands at 4, so the number starts at 5. In
  // a text of digits alone the search gives npos, and npos + 1 wraps to 0, the start of the text.
  auto const digits = ref.find_last_not_of("0123456789") + 1;
  Orb::S32 n = 0;
  // from_chars leaves n as it is when there are no digits or the number does not fit, so both
  // cases return 0.
  std::from_chars(ref.data() + digits, ref.data() + ref.size(), n);
  return n;
}

std::string serviceTag(HostHardwareSummary const& hw) {
  for (auto const& id : hw.otherIdentifyingInfo)
    if (id.identifierType.key == "ServiceTag") return id.identifierValue;
  return {};
}

template <class Range>
bool lists(Range const& keys, std::string const& key) {
  return std::ranges::find(keys, key) != std::ranges::end(keys);
}

// The NIC's place on a standard switch or on a host's part of a distributed switch.
void switchOf(Data::Pnic& p, PhysicalNic const& nic, std::string const& hostKey, InventoryState::Host const& host) {
  // Standard switches are searched first and the first one that lists the NIC ends the search. The
  // fields of a distributed switch are then left unset.
  for (auto const& s : host.vswitches) {
    if (!lists(s.pnic, nic.key)) continue;
    // The id has to be built as record() builds it for the host's vswitches, or the NIC would
    // point to no switch in its own host record.
    p.switchId = s.key + hostKey;
    p.mtu = s.mtu;
    return;
  }
  for (auto const& s : host.proxySwitches) {
    if (!lists(s.pnic, nic.key)) continue;
    p.switchId = s.dvsUuid;
    p.dvsName = s.dvsName;
    p.mtu = s.mtu;
    // The switch lists its NICs by key, but its backing names them by device. The port key found
    // here is needed by the loop below.
    for (auto const& spec : s.spec.backing.pnicSpec)
      if (spec.pnicDevice == nic.device) p.uplinkPortKey = spec.uplinkPortKey;
    for (auto const& uplink : s.uplinkPort)
      if (uplink.key == p.uplinkPortKey) p.uplinkName = uplink.value;
    return;
  }
}

Data::Pnic pnicOf(PhysicalNic const& nic, std::size_t index, std::string const& hostKey,
                  InventoryState::Host const& host) {
  Data::Pnic p;
  p.key = nic.device;
  p.pnicId = static_cast<Orb::U8>(index);
  p.macAddress = nic.mac;
  p.label = nic.device;
  p.deviceName = nic.device;
  switchOf(p, nic, hostKey, host);
  for (auto const& device : host.pciDevices) {
    if (device.id != nic.pci) continue;
    p.vendor = device.vendorName.str();
    p.model = device.deviceName.str();
  }
  bool const up = nic.linkSpeed.has_value();
  if (up) {
    p.speed = ethSpeed(nic.linkSpeed->speedMb);
    p.duplex = nic.linkSpeed->duplex ? Interface::EthDuplex::full : Interface::EthDuplex::half;
  }
  p.operStatus = up ? Interface::IntfOperStatus::up : Interface::IntfOperStatus::down;
  p.linkStatus = up ? Interface::LinkStatus::up : Interface::LinkStatus::down;
  p.configId = Data::pnicConfigId(p);
  return p;
}

}  // namespace

// The map is keyed by the switch's reference, not its uuid, so this looks through the switches. An
// unknown uuid gives an empty name.
std::string InventoryState::dvsName(std::string const& uuid) const {
  for (auto const& [key, dvs] : dvses_)
    if (dvs.uuId == uuid) return dvs.dvsName;
  return {};
}

// Climbs from the compute resource through its parents until one is a datacenter's host folder.
// With domain-c7 in group-h9 and group-h9 in folder-4, it tries group-h9, then folder-4, and
// returns the datacenter whose hostFolder is folder-4.
std::string InventoryState::datacenterOf(std::string const& computeResource) const {
  auto const container = containers_.find(computeResource);
  if (container == containers_.end()) return {};
  std::string at = container->second.parent;
  // Folders nest; a loop in a broken answer ends at the limit.
  for (int depth = 0; depth < 64 && !at.empty(); ++depth) {
    // The check comes before the next step up, so a host folder is recognised even when
    // containers_ does not hold it.
    for (auto const& [key, dc] : datacenters_)
      if (dc.hostFolder == at) return key;
    auto const up = containers_.find(at);
    if (up == containers_.end()) return {};
    at = up->second.parent;
  }
  return {};
}

Data::Datacenter InventoryState::record(std::string const& key, Datacenter const& dc) const {
  Data::Datacenter r{key, dc.name, dc.hostFolder, {}};
  // Compute resources in folders below the host folder are listed under it, which is what leads to the
  // datacenter.
  for (auto const& [ref, c] : containers_)
    if (c.computeResource && datacenterOf(ref) == key) r.computeResources.push_back(ref);
  return r;
}

// assign() fills in the name and the uuid but not the key, so the key is added to the copy here.
Data::Dvs InventoryState::record(std::string const& key, Data::Dvs const& dvs) const {
  Data::Dvs r = dvs;
  r.key = key;
  return r;
}

Data::PortGroup InventoryState::record(std::string const& key, PortGroup const& pg) const {
  Data::PortGroup r;
  r.key = key;
  r.pgName = pg.name;
  r.switchRef = pg.dvs;
  // A private VLAN is shown by its pvlanId as if it were a plain VLAN. Without a VLAN setting the
  // fields keep their defaults.
  switch (pg.vlan.kind) {
    case DvsVlanSpec::Kind::vlanId:
      Data::portGroupVlanIs(r, pg.vlan.vlanId);
      break;
    case DvsVlanSpec::Kind::pvlan:
      Data::portGroupVlanIs(r, pg.vlan.pvlanId);
      break;
    case DvsVlanSpec::Kind::trunk:
      trunkIs(r, pg.vlan.trunkRanges);
      break;
    case DvsVlanSpec::Kind::none:
      break;
  }
  return r;
}

Data::Host InventoryState::record(std::string const& key, Host const& host) const {
  Data::Host r;
  r.key = key;
  r.hostId = refNumber(key);
  r.hostName = host.name;
  r.networkId = host.networkSystem.value;
  r.parentRef = host.parent;
  // The climb starts at the compute resource, since containers_ holds no hosts.
  r.dcRef = datacenterOf(host.parent);
  HostHardwareSummary const& hw = host.hardware;
  r.cpuDescription = hw.cpuModel;
  // A negative count would turn into a huge unsigned number, so it becomes 0 first.
  r.numCpus = static_cast<Orb::U32>(std::max(hw.numCpuPkgs, 0));
  r.numCores = static_cast<Orb::U32>(std::max(hw.numCpuCores, 0));
  r.vendor = hw.vendor;
  r.model = hw.model;
  r.serviceTag = serviceTag(hw);
  // A standard switch's id names its host: the same switch name stands on every host.
  for (auto const& s : host.vswitches) r.vswitches.emplace_back(s.key + key, s.name);
  for (auto const& pg : host.portGroups) {
    Data::PortGroup& p = r.portGroups.emplace_back();
    p.key = pg.key;
    p.pgName = pg.spec.name;
    p.switchRef = pg.vswitch;
    Data::portGroupVlanIs(p, pg.spec.vlanId);
  }
  for (std::size_t i = 0; i < host.pnics.size(); ++i) r.pnics.push_back(pnicOf(host.pnics[i], i, key, host));
  // On a host record this field holds the number of physical NICs, not the id of one.
  r.pnicId = static_cast<Orb::S32>(r.pnics.size());
  for (auto const& v : host.vnics) {
    Data::Vnic& n = r.vnics.emplace_back();
    n.key = v.device;
    n.label = v.device;
    n.macAddress = v.spec.mac;
    n.ipAddrWithMask = ipWithMask(v.spec.ip);
    n.mtu = v.spec.mtu;
    n.vnicType = PeerType::vmkernelNic;
    n.configId = 1;
    // A NIC on a distributed port names its port group by key and its switch by uuid. Otherwise
    // the port group is a name, taken from the NIC itself and, when that is empty, from its spec.
    if (auto const& port = v.spec.distributedVirtualPort) {
      n.portGroup = port->portgroupKey;
      n.portKey = port->portKey;
      n.switchId = port->switchUuid;
      n.dvsName = dvsName(port->switchUuid);
    } else {
      n.portGroup = v.portgroup.empty() ? v.spec.portgroup : v.portgroup;
    }
  }
  return r;
}

Data::Vm InventoryState::record(std::string const& key, Vm const& vm) const {
  Data::Vm r;
  r.key = key;
  r.vmName = vm.name;
  r.hostRef = vm.host;
  if (auto const host = hosts_.find(vm.host); host != hosts_.end()) r.hostName = host->second.name;
  r.powerState = vm.poweredOn;
  r.vmType = vm.isTemplate ? VmType::vmTemplate : VmType::virtualMachine;
  if (vm.faultTolerant) r.ftStatus = vm.secondary ? FTStatus::secondary : FTStatus::primary;
  r.vmotionDst = vm.vmotionDst;
  r.inVmotion = vm.inVmotion;
  r.vmotionFailed = vm.vmotionFailed;
  r.vnics.reserve(vm.nics.size());
  for (auto const& nic : vm.nics) {
    Data::Vnic& n = r.vnics.emplace_back();
    n.key = std::to_string(nic.key);
    n.macAddress = nic.mac;
    n.label = nic.label.str();
    n.portGroup = nic.portGroup.str();
    n.portKey = nic.portKey;
    n.switchId = nic.switchUuid.str();
    if (!nic.switchUuid.empty()) n.dvsName = dvsName(nic.switchUuid.str());
    n.active = nic.connected;
    n.vnicType = PeerType::vmNic;
    n.configId = nic.configId;
  }
  return r;
}

}  // namespace VmwareVI::Soap
