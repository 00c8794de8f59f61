/*
 * Builds an inventory from a JSON scenario: `read` fills work_ with datacenters, switches, hosts
 * and VMs, copies it as the initial state, then goes on to the vshield and timeline parts. Objects
 * refer to each other by generated keys but the scenario uses names, so enterName files each name
 * with its key and keyOf looks it up. A thing must therefore be read before what refers to it:
 * distributed switches before hosts, a host's standard switches before its NICs, hosts before VMs.
 * Bad input is reported through `fail` on the JSON value concerned, and the code relies on that
 * call not returning.
 */
#include <algorithm>
#include <array>
#include <charconv>

#include "platform/switch/Blanks.h"
#include "platform/vmwarevi/PnicConfigId.h"
#include "platform/vmwarevi/PortGroupVlan.h"
#include "platform/vmwarevi/sim/Builder.h"

namespace VmwareVI::Sim {

namespace {

// The names vCenter gives a host's standard switches and port groups.
std::string switchRef(std::string const& name) { return "key-vim.host.VirtualSwitch-" + name; }
std::string hostPortGroupKey(std::string const& name) { return "key-vim.host.PortGroup-" + name; }

// The VMkernel port group VXLAN makes on a distributed switch for its VTEPs.
constexpr char kVtepPrefix[] = "vxw-vmknicPg-";

// "100" or "100-200", within 0..4094 as vCenter takes trunk ranges.
std::pair<int, int> vlanRange(JsonValue const& j, std::string_view item) {
  auto number = [&](std::string_view s) {
    int v = 0;
    auto const [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (err != std::errc() || end != s.data() + s.size() || v < 0 || v > 4094)
      j.fail("\"" + std::string(item) + "\" is no VLAN or VLAN range");
    return v;
  };
  // Splits at the first dash, and `number` wants each half to be digits to its end. "-5" has an
  // empty lower half, and "100-200-300" leaves "200-300" as the upper one; both fail.
  auto const dash = item.find('-');
  int const low = number(SwitchText::trimmed(item.substr(0, dash)));
  int const high = dash == std::string_view::npos ? low : number(SwitchText::trimmed(item.substr(dash + 1)));
  // Equal ends pass: "100" alone gives {100, 100}.
  if (high < low) j.fail("\"" + std::string(item) + "\" is no VLAN range");
  return {low, high};
}

// A file named in the scenario, relative to the scenario's folder unless absolute.
std::string besideScenario(std::string const& scenario, std::string const& name) {
  if (name.starts_with('/')) return name;
  auto const slash = scenario.rfind('/');
  // The slash stays with the folder: "lab/a.json" and "events.txt" give "lab/events.txt".
  return slash == std::string::npos ? name : scenario.substr(0, slash + 1) + name;
}

Data::Peer peer(std::string const& deviceId, std::string const& port, std::string const& systemName,
                std::string const& mgmtAddr) {
  return Data::Peer{deviceId, port, systemName, mgmtAddr};
}

}  // namespace

Data::PnicHint readNeighbour(JsonValue const& j, std::string const& pnicKey) {
  j.onlyKeys({"protocols", "deviceId", "bridgeMac", "port", "systemName", "mgmtAddr"});
  std::string const deviceId = j.text("deviceId", "");
  std::string const bridgeMac = j.has("bridgeMac") ? macText(j.member("bridgeMac")) : std::string();
  // One of the two is enough, as each can stand in for the other below; with neither, the peer
  // would have no name.
  if (deviceId.empty() && bridgeMac.empty()) j.fail("needs \"deviceId\" or \"bridgeMac\"");
  std::string const port = j.member("port").text();
  std::string const systemName = j.text("systemName", deviceId.empty() ? bridgeMac : deviceId);
  std::string const mgmtAddr = j.text("mgmtAddr", "");
  // Without "protocols" the neighbour speaks both. Once the list is there, only what it names is
  // switched on, so an empty list yields a hint with no peer.
  bool cdp = !j.has("protocols");
  bool lldp = cdp;
  for (auto const& p : j.elements("protocols")) {
    std::string const name = p.text();
    if (name != "cdp" && name != "lldp") p.fail("must be \"cdp\" or \"lldp\"");
    (name == "cdp" ? cdp : lldp) = true;
  }
  Data::PnicHint hint{pnicKey, {}, {}};
  // CDP names the device, LLDP the chassis (the bridge MAC), each the other when it is all there is.
  if (cdp) hint.cdp = peer(deviceId.empty() ? bridgeMac : deviceId, port, systemName, mgmtAddr);
  if (lldp) hint.lldp = peer(bridgeMac.empty() ? deviceId : bridgeMac, port, systemName, mgmtAddr);
  return hint;
}

namespace {

// Mb/s -> the speed enumeration; refuses a speed an Ethernet NIC does not run at.
Interface::EthSpeed ethSpeed(JsonValue const& j) {
  using S = Interface::EthSpeed;
  // The array's length is spelled out, so another speed means raising the 10, and the upper limit
  // in the integer check too if it is above 100000.
  static constexpr std::array<std::pair<Orb::S64, S>, 10> kSpeeds{{{10, S::speed10Mbps},
                                                                   {100, S::speed100Mbps},
                                                                   {1000, S::speed1Gbps},
                                                                   {2500, S::speed2p5Gbps},
                                                                   {5000, S::speed5Gbps},
                                                                   {10000, S::speed10Gbps},
                                                                   {25000, S::speed25Gbps},
                                                                   {40000, S::speed40Gbps},
                                                                   {50000, S::speed50Gbps},
                                                                   {100000, S::speed100Gbps}}};
  Orb::S64 const mbps = j.integer(1, 100000);
  for (auto const& [m, s] : kSpeeds)
    if (m == mbps) return s;
  // Reached by a number within the limits that is not in the table, such as 3000.
  j.fail("no Ethernet speed (Mb/s)");
}

}  // namespace

// Parses only to check; the text goes back as the scenario spells it, with its own case and
// separators.
std::string macText(JsonValue const& j) {
  std::string const text = j.text();
  if (!Lan::EthAddr::parse(text)) j.fail("\"" + text + "\" is no MAC address");
  return text;
}

Lan::IpAddrWithMask ipText(JsonValue const& j) {
  auto const parsed = Lan::IpAddrWithMask::parse(j.text());
  if (!parsed) j.fail("\"" + j.text() + "\" is no address with mask length");
  return *parsed;
}

void readVlans(JsonValue const& j, Data::PortGroup& pg, bool standard) {
  // Cleared first so that a port group which already has a setting can be given a new one: a
  // former trunk must not keep its old list when it gets a single VLAN.
  pg.trunk = false;
  pg.trunkAllowedVlans.clear();
  pg.accessVlanId.clear();
  if (j.has("trunk")) {
    if (j.has("vlan")) j.fail("\"vlan\" and \"trunk\" exclude each other");
    JsonValue const t = j.member("trunk");
    std::string const text = t.text();
    // Every item counts, the one after a last comma too: "300," is refused.
    std::string_view rest = text;
    for (bool first = true;; first = false) {
      auto const comma = rest.find(',');
      auto const [low, high] = vlanRange(t, SwitchText::trimmed(rest.substr(0, comma)));
      // Only the first range is kept as numbers, the others are just checked. "100-200, 300" sets
      // sVlanId to 100 and eVlanId to 200, and 300 lives on only in the text.
      if (first) {
        pg.sVlanId = low;
        pg.eVlanId = high;
      }
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    // Set after the loop, when all items have passed.
    pg.trunk = true;
    pg.trunkAllowedVlans = text;
    pg.vlanId = 0;
    return;
  }
  // A missing "vlan" counts as 0. 4095 is open to standard switches only, where ESXi uses it to
  // hand all VLANs to the guest with their tags.
  Data::portGroupVlanIs(pg, static_cast<Orb::S32>(j.integer("vlan", 0, standard ? 4095 : 4094, 0)));
}

// Returns a reference into the host's own list, so the caller can change the port group in place.
// It holds only until host.portGroups grows.
Data::PortGroup& standardPortGroup(JsonValue const& where, Data::Host& host) {
  std::string const name = where.text();
  auto const pg = std::find_if(host.portGroups.begin(), host.portGroups.end(),
                               [&](Data::PortGroup const& p) { return p.pgName == name; });
  if (pg == host.portGroups.end()) where.fail(host.hostName + " has no such port group");
  return *pg;
}

void Builder::read(JsonValue const& doc) {
  doc.onlyKeys({"vcenter", "vshield", "datacenters", "vms", "timeline"});
  JsonValue const vc = doc.member("vcenter");
  vc.onlyKeys({"username", "password", "eventLog"});
  out_.username = vc.member("username").text();
  out_.password = vc.member("password").text();
  if (vc.has("eventLog")) out_.eventLog = besideScenario(out_.file, vc.member("eventLog").text());
  for (auto const& dc : doc.elements("datacenters")) readDatacenter(dc);
  for (auto const& j : doc.elements("vms")) {
    Data::Vm vm = readVm(j, 0.0);
    // Comes before the move below, after which `vm` no longer holds its values.
    placeVm(vm.key, &vm);
    work_.vms.put(std::move(vm));
  }
  // Taken when all VMs are placed but before vshield and timeline are read, so whatever those
  // steps do to work_ is not part of the initial state.
  out_.initial = work_;
  if (auto const vs = doc.optionalMember("vshield")) readVshield(*vs);
  if (auto const timeline = doc.optionalMember("timeline")) readTimeline(*timeline);
}

void Builder::readDatacenter(JsonValue const& j) {
  j.onlyKeys({"name", "distributedSwitches", "clusters"});
  Data::Datacenter dc{newKey("datacenter-"), j.member("name").text(), newKey("group-h"), {}};
  enterName(dcByName_, j.member("name"), dc.name, dc.key, "datacenter");
  // Switches go first, since a cluster's vxlanSwitch, physical NICs and port group bindings all
  // look them up.
  for (auto const& s : j.elements("distributedSwitches")) readDvs(s, dc.key);
  for (auto const& c : j.elements("clusters")) {
    c.onlyKeys({"name", "vxlanSwitch", "hosts"});
    ClusterInfo info{newKey("domain-c"), c.member("name").text(), dc.key, ""};
    // The name index spans all datacenters, so this may name a switch of the current datacenter or
    // of one listed earlier, but not of a later one.
    if (auto const s = c.optionalMember("vxlanSwitch"))
      info.vxlanDvs = keyOf(dvsByName_, *s, s->text(), "distributed switch");
    // The index stores the position the cluster is about to take, so this has to run before
    // push_back.
    if (!clusterByName_.emplace(info.name, clusters_.size()).second)
      c.member("name").fail("a cluster named \"" + info.name + "\" already exists");
    clusters_.push_back(info);
    dc.computeResources.push_back(info.key);
    for (auto const& h : c.elements("hosts")) work_.hosts.put(readHost(h, dc.key, info.key));
  }
  work_.datacenters.put(std::move(dc));
}

void Builder::readDvs(JsonValue const& j, std::string const& dcKey) {
  j.onlyKeys({"name", "portGroups"});
  Data::Dvs dvs{newKey("dvs-"), "", j.member("name").text()};
  // Made from the key and so just as unique. NICs refer to the switch by uuId, port groups by key,
  // and the two must not be mixed up.
  dvs.uuId = "uuid-" + dvs.key;
  enterName(dvsByName_, j.member("name"), dvs.dvsName, dvs.key, "distributed switch");
  // Needed before the port groups are read: readDvPortGroup asks for the datacenter with at(),
  // which throws for a switch not entered.
  dvsDatacenter_[dvs.key] = dcKey;
  work_.dvses.put(dvs);
  for (auto const& p : j.elements("portGroups")) work_.portGroups.put(readDvPortGroup(p, dvs));
}

Data::PortGroup Builder::readDvPortGroup(JsonValue const& j, Data::Dvs const& dvs) {
  j.onlyKeys({"name", "vlan", "trunk", "vtep"});
  std::string const name = j.member("name").text();
  Data::PortGroup pg;
  pg.key = newKey("dvportgroup-");
  pg.switchRef = dvs.key;
  // Runs before the name is chosen, because a VTEP group's name contains vlanId.
  readVlans(j, pg, false);
  // A VTEP group with VLAN 100 on a switch with key "dvs-5" is called "vxw-vmknicPg-dvs-5-100"; a
  // trunk would end in 0.
  pg.pgName = j.boolean("vtep", false) ? kVtepPrefix + dvs.key + "-" + std::to_string(pg.vlanId) : name;
  // Filed under the scenario's name even when pgName is a generated one, so NICs in the scenario
  // can still use it. The index is per datacenter, so two datacenters may each have a group of the
  // same name.
  enterName(dvPortGroups_[dvsDatacenter_.at(dvs.key)], j.member("name"), name, pg.key, "distributed port group");
  return pg;
}

Data::Host Builder::readHost(JsonValue const& j, std::string const& dcKey, std::string const& clusterKey) {
  j.onlyKeys({"name", "vendor", "model", "serviceTag", "cpu", "pnics", "standardSwitches", "vmkernelNics"});
  Data::Host h;
  h.key = newKey("host-");
  // Read right after newKey has drawn this host's key; drawing another host key in between would
  // disturb the match.
  h.hostId = static_cast<Orb::S32>(counters_["host-"]);
  h.hostName = j.member("name").text();
  enterName(hostByName_, j.member("name"), h.hostName, h.key, "host");
  h.networkId = "hostNetworkSystem-" + std::to_string(h.hostId);
  h.dcRef = dcKey;
  h.parentRef = clusterKey;
  h.vendor = j.text("vendor", "");
  h.model = j.text("model", "");
  h.serviceTag = j.text("serviceTag", "");
  if (auto const cpu = j.optionalMember("cpu")) {
    cpu->onlyKeys({"description", "packages", "cores"});
    h.cpuDescription = cpu->text("description", "");
    h.numCpus = static_cast<Orb::U32>(cpu->integer("packages", 0, 1024, 0));
    h.numCores = static_cast<Orb::U32>(cpu->integer("cores", 0, 65536, 0));
  }
  // Comes before both kinds of NIC: attachPnic searches h.vswitches and bindVnic searches
  // h.portGroups.
  for (auto const& s : j.elements("standardSwitches")) readStandardSwitch(s, h);
  // Creates the entry even for a host without physical NICs.
  auto& cabling = out_.cabling[h.key];
  for (auto const& p : j.elements("pnics")) readPnic(p, h, cabling);
  // The number of NICs, one past the last pnicId given out: NICs 0, 1 and 2 make it 3.
  h.pnicId = static_cast<Orb::S32>(h.pnics.size());
  for (auto const& v : j.elements("vmkernelNics")) {
    v.onlyKeys({"device", "mac", "ip", "mtu", "portGroup"});
    std::string const device = v.member("device").text();
    // `h` is passed along because it is not in work_.hosts yet and could not be looked up there.
    Data::Vnic nic = readVnic(v, h, device, PeerType::vmkernelNic);
    nic.label = device;
    h.vnics.push_back(std::move(nic));
  }
  return h;
}

void Builder::readStandardSwitch(JsonValue const& j, Data::Host& h) {
  j.onlyKeys({"name", "portGroups"});
  std::string const name = j.member("name").text();
  // Names need to be unique on this host only; the host key at the end of the id keeps equally
  // named switches of two hosts apart.
  for (auto const& [id, n] : h.vswitches)
    if (n == name) j.member("name").fail("the host has a switch named \"" + name + "\" already");
  // vCenter's switch id of a standard switch is its reference on the host followed by the host.
  h.vswitches.emplace_back(switchRef(name) + h.key, name);
  for (auto const& p : j.elements("portGroups")) {
    p.onlyKeys({"name", "vlan"});
    Data::PortGroup pg;
    pg.pgName = p.member("name").text();
    // The key is made from the name alone, so the comparison below refuses a repeated name on any
    // standard switch of the host, not just on this one.
    pg.key = hostPortGroupKey(pg.pgName);
    for (auto const& other : h.portGroups)
      if (other.key == pg.key) p.member("name").fail("the host has a port group named \"" + pg.pgName + "\" already");
    // The bare reference, without the host key that the id in h.vswitches ends with.
    pg.switchRef = switchRef(name);
    readVlans(p, pg, true);
    h.portGroups.push_back(std::move(pg));
  }
}

void Builder::attachPnic(JsonValue const& j, Data::Pnic& p, Data::Host const& h) {
  // Giving neither is allowed and leaves the NIC unattached.
  if (j.has("switch") && j.has("dvs")) j.fail("\"switch\" and \"dvs\" exclude each other");
  if (auto const s = j.optionalMember("switch")) {
    std::string const name = s->text();
    for (auto const& [id, n] : h.vswitches)
      if (n == name) p.switchId = id;
    // An id starts with a fixed prefix and cannot be empty, so an empty switchId means that no
    // name matched.
    if (p.switchId.empty()) s->fail("the host has no standard switch named \"" + name + "\"");
  }
  if (auto const d = j.optionalMember("dvs")) {
    // Dereferenced without a check because readDvs stores a switch right after entering its name.
    Data::Dvs const& dvs = *work_.dvses.find(keyOf(dvsByName_, *d, d->text(), "distributed switch"));
    Orb::U32 uplinks = 0;
    // Counts the host's earlier NICs on this switch; `p` is not among them yet. With one there,
    // the default name becomes "uplink2".
    for (auto const& other : h.pnics) uplinks += other.dvsName == dvs.dvsName;
    p.switchId = dvs.uuId;
    p.dvsName = dvs.dvsName;
    p.uplinkName = j.text("uplink", "uplink" + std::to_string(uplinks + 1));
    // bindVnic draws from the same counter, so an uplink and a virtual NIC do not get the same
    // port number on a switch.
    p.uplinkPortKey = std::to_string(dvsPorts_[dvs.key]++);
  }
}

void Builder::readPnic(JsonValue const& j, Data::Host& h, std::vector<Data::PnicHint>& cabling) {
  j.onlyKeys({"device", "mac", "switch", "dvs", "uplink", "speed", "mtu", "vendor", "model", "neighbour"});
  Data::Pnic p;
  p.key = j.member("device").text();
  for (auto const& other : h.pnics)
    if (other.key == p.key) j.member("device").fail("the host has a NIC named \"" + p.key + "\" already");
  // The position among the host's NICs, starting at 0 and stored in 8 bits.
  p.pnicId = static_cast<Orb::U8>(h.pnics.size());
  p.deviceName = p.key;
  p.label = p.key;
  p.macAddress = macText(j.member("mac"));
  attachPnic(j, p, h);
  // Without "speed", both speed and duplex keep the values a new Pnic has.
  if (auto const s = j.optionalMember("speed")) {
    p.speed = ethSpeed(*s);
    p.duplex = Interface::EthDuplex::full;
  }
  p.mtu = static_cast<Orb::S32>(j.integer("mtu", 68, 9216, 1500));
  p.vendor = j.text("vendor", "");
  p.model = j.text("model", "");
  p.operStatus = Interface::IntfOperStatus::up;
  p.linkStatus = Interface::LinkStatus::up;
  // Computed from the NIC as it stands, so a field assigned after this call would not be taken
  // into account.
  p.configId = Data::pnicConfigId(p);
  auto const n = j.optionalMember("neighbour");
  // Pushes one hint per NIC, without peers if there is no neighbour, which keeps `cabling` in step
  // with h.pnics.
  cabling.push_back(n ? readNeighbour(*n, p.key) : Data::PnicHint{p.key, {}, {}});
  // Appended last, as the duplicate check, pnicId and the uplink count all rely on h.pnics holding
  // only the earlier NICs.
  h.pnics.push_back(std::move(p));
}

// `at` serves only as the time of the port counters given with the NICs. The VM is returned, not
// stored: the caller places it and puts it into work_.
Data::Vm Builder::readVm(JsonValue const& j, double at) {
  j.onlyKeys({"name", "host", "power", "faultTolerance", "type", "nics"});
  Data::Vm vm;
  vm.key = newKey("vm-");
  vm.vmName = j.member("name").text();
  enterName(vmByName_, j.member("name"), vm.vmName, vm.key, "VM");
  Data::Host const& h = host(j.member("host"), j.member("host").text());
  vm.hostRef = h.key;
  vm.hostName = h.hostName;
  std::string const power = j.text("power", "on");
  if (power != "on" && power != "off") j.member("power").fail("must be \"on\" or \"off\"");
  vm.powerState = power == "on";
  std::string const ft = j.text("faultTolerance", "notConfigured");
  if (ft == "primary")
    vm.ftStatus = FTStatus::primary;
  else if (ft == "secondary")
    vm.ftStatus = FTStatus::secondary;
  else if (ft != "notConfigured")
    j.member("faultTolerance").fail("must be \"notConfigured\", \"primary\" or \"secondary\"");
  std::string const type = j.text("type", "vm");
  if (type != "vm" && type != "template") j.member("type").fail("must be \"vm\" or \"template\"");
  vm.vmType = type == "vm" ? VmType::virtualMachine : VmType::vmTemplate;
  for (auto const& n : j.elements("nics")) {
    n.onlyKeys({"mac", "portGroup", "connected", "counters"});
    // vCenter numbers a VM's network adapters from device key 4000 on.
    Data::Vnic nic = readVnic(n, h, std::to_string(4000 + vm.vnics.size()), PeerType::vmNic);
    // Labels count from 1 while keys count from 4000, so the first adapter has key "4000" and
    // label "Network adapter 1".
    nic.label = "Network adapter " + std::to_string(vm.vnics.size() + 1);
    nic.active = n.boolean("connected", true);
    // Has to follow readVnic, which binds the NIC to its port, and precede the move below.
    if (auto const counters = n.optionalMember("counters")) portCountersIs(*counters, nic, at);
    vm.vnics.push_back(std::move(nic));
  }
  return vm;
}

// Serves VM and VMkernel NICs alike. readVm's key list admits neither "ip" nor "mtu", so a VM's
// NIC ends up without an address and with an MTU of 1500.
Data::Vnic Builder::readVnic(JsonValue const& j, Data::Host const& h, std::string const& key, PeerType type) {
  Data::Vnic nic;
  nic.key = key;
  nic.macAddress = macText(j.member("mac"));
  if (auto const ip = j.optionalMember("ip")) nic.ipAddrWithMask = ipText(*ip);
  nic.mtu = static_cast<Orb::S32>(j.integer("mtu", 68, 9216, 1500));
  nic.vnicType = type;
  nic.configId = 1;
  bindVnic(nic, j.member("portGroup"), j.member("portGroup").text(), h);
  return nic;
}

// Looks among the host's standard port groups first, then among the distributed ones of its
// datacenter, so a standard group wins when both have the name.
void Builder::bindVnic(Data::Vnic& nic, JsonValue const& where, std::string const& pgName, Data::Host const& h) {
  // Drops the earlier binding, so a NIC moved from a distributed to a standard group does not keep
  // its old port. An empty portKey is what marks a NIC as not being on a distributed group.
  nic.portKey.clear();
  nic.switchId.clear();
  nic.dvsName.clear();
  for (auto const& pg : h.portGroups) {
    if (pg.pgName != pgName) continue;
    // A standard switch's NIC names its port group by display name.
    nic.portGroup = pgName;
    return;
  }
  // Only the host's own datacenter is searched; a group of that name elsewhere is a different one.
  if (auto const dc = dvPortGroups_.find(h.dcRef); dc != dvPortGroups_.end()) {
    if (auto const found = dc->second.find(pgName); found != dc->second.end()) {
      Data::PortGroup const& pg = *work_.portGroups.find(found->second);
      Data::Dvs const& dvs = *work_.dvses.find(pg.switchRef);
      nic.portGroup = pg.key;
      // Each binding takes the switch's next number, also when a NIC returns to a group it was on
      // before.
      nic.portKey = std::to_string(dvsPorts_[dvs.key]++);
      nic.switchId = dvs.uuId;
      nic.dvsName = dvs.dvsName;
      return;
    }
  }
  where.fail("no port group named \"" + pgName + "\" on host " + h.hostName + " or in its datacenter");
}

void Builder::enterName(Names& names, JsonValue const& where, std::string const& name, std::string const& key,
                        char const* what) {
  if (name.empty()) where.fail("must not be empty");
  // emplace leaves an existing entry alone, so a repeated name never redirects earlier references
  // to another key.
  if (!names.emplace(name, key).second) where.fail(std::string("a ") + what + " named \"" + name + "\" already exists");
}

std::string const& Builder::keyOf(Names const& names, JsonValue const& where, std::string const& name,
                                  char const* what) const {
  auto const it = names.find(name);
  if (it == names.end()) where.fail(std::string("no ") + what + " named \"" + name + "\"");
  return it->second;
}

// readHost enters the name before its caller stores the host in work_, so this may be asked for a
// host only after that has happened; the result of find is used unchecked.
Data::Host const& Builder::host(JsonValue const& where, std::string const& name) const {
  return *work_.hosts.find(keyOf(hostByName_, where, name, "host"));
}

// The same order applies: the name is known from readVm on, the VM itself only once it has been
// put into work_.
Data::Vm const& Builder::vm(JsonValue const& where, std::string const& name) const {
  return *work_.vms.find(keyOf(vmByName_, where, name, "VM"));
}

std::shared_ptr<Scenario const> loadScenario(std::string const& file) {
  auto scenario = std::make_shared<Scenario>();
  // Set before reading starts, because `read` resolves the event log's path against it.
  scenario->file = file;
  // The Builder is a temporary that writes into *scenario. If reading throws, the half-filled
  // scenario is dropped and no caller sees it.
  Builder(*scenario).read(JsonValue::load(file));
  return scenario;
}

}  // namespace VmwareVI::Sim
