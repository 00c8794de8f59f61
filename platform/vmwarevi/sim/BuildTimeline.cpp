/*
 * Plays a scenario's timed events against the inventory in work_ and records what each one changes
 * in out_. Events wait in pending_ under their time and run one by one; a handler usually copies
 * an object from work_, edits the copy and passes it to change(), which updates the indexes, work_
 * and the recorded list together. Since every event reads work_ as earlier ones left it, events
 * must run in time order. A migration puts its own second half into pending_.
 */
#include <algorithm>

#include "platform/vmwarevi/sim/Builder.h"

namespace VmwareVI::Sim {

namespace {

// How long a move takes when the event does not say.
constexpr double kMigrationSeconds = 5.0;

// Zero is accepted, as for an event at the very start or a move that takes no time; a caller that
// needs a positive length checks that itself.
double seconds(JsonValue const& j) {
  double const s = j.number();
  if (s < 0) j.fail("must not be negative");
  return s;
}

// The VM's NIC with the MAC address of `mac`.
template <class Vm>
auto& nicWithMac(JsonValue const& mac, Vm& vm) {
  // Addresses are compared in parsed form, not as text. Testing `address` first keeps a text that
  // does not parse from matching any NIC.
  auto const address = Lan::EthAddr::parse(mac.text());
  auto const nic = std::find_if(vm.vnics.begin(), vm.vnics.end(), [&](Data::Vnic const& n) {
    return address && Lan::EthAddr::parse(n.macAddress) == address;
  });
  // The dereference below relies on fail() not returning.
  if (nic == vm.vnics.end()) mac.fail("the VM has no NIC with this MAC address");
  return *nic;
}

}  // namespace

// Each event is captured by value, as it runs after the loop that queued it. It is only read in
// full when its time comes, so it can name things that earlier events add.
void Builder::readTimeline(JsonValue const& list) {
  for (auto const& e : list.elements())
    pending_.emplace(seconds(e.member("at")), [this, e](double at) { readEvent(e, at); });
  // The entry is taken out before it runs, because running it may add to pending_. A migration at
  // 10 that lasts 5 adds an entry at 15, which is then run before an event waiting at 20.
  while (!pending_.empty()) {
    auto next = pending_.extract(pending_.begin());
    next.mapped()(next.key());
  }
}

void Builder::readEvent(JsonValue const& j, double at) {
  j.onlyKeys({"at",           "powerOn",         "powerOff",   "migrate",      "addVm",      "removeVm",
              "addHost",      "removeHost",      "moveNic",    "setMac",       "setVlan",    "rename",
              "addPortGroup", "removePortGroup", "recable",    "moveUplink",   "removePnic", "unreachable",
              "setCounters",  "setVmknic",       "addSegment", "removeSegment"});
  // A new kind of event needs its name in both lists and a branch below. Without the branch it
  // would fall into the final else and be taken for "unreachable".
  std::string const what = j.oneOf(
      {"powerOn",    "powerOff",   "migrate",     "addVm",       "removeVm",     "addHost",         "removeHost",
       "moveNic",    "setMac",     "setVlan",     "rename",      "addPortGroup", "removePortGroup", "recable",
       "moveUplink", "removePnic", "unreachable", "setCounters", "setVmknic",    "addSegment",      "removeSegment"});
  JsonValue const v = j.member(what.c_str());
  if (what == "powerOn" || what == "powerOff") {
    // A copy is edited so that work_ keeps the old state until change() replaces it.
    Data::Vm vm = this->vm(v, v.text());
    vm.powerState = what == "powerOn";
    change(at, std::move(vm));
  } else if (what == "migrate") {
    migrate(v, at);
  } else if (what == "addVm") {
    change(at, readVm(v, at));
  } else if (what == "removeVm") {
    removeVm(this->vm(v, v.text()).key, at);
  } else if (what == "addHost") {
    addHost(v, at);
  } else if (what == "removeHost") {
    removeHost(v, at);
  } else if (what == "moveNic") {
    moveNic(v, at);
  } else if (what == "setMac") {
    setMac(v, at);
  } else if (what == "setVlan") {
    setVlan(v, at);
  } else if (what == "rename") {
    rename(v, at);
  } else if (what == "addPortGroup") {
    addPortGroup(v, at);
  } else if (what == "removePortGroup") {
    removePortGroup(v, at);
  } else if (what == "setVmknic") {
    setVmknic(v, at);
  } else if (what == "addSegment") {
    addSegment(v, at);
  } else if (what == "removeSegment") {
    removeSegment(v, at);
  } else if (what == "setCounters") {
    setCounters(v, at);
  } else if (what == "recable") {
    recable(v, at);
  } else if (what == "moveUplink") {
    moveUplink(v, at);
  } else if (what == "removePnic") {
    removePnic(v, at);
  } else {
    // Here the value is a length of time, not an object: "unreachable" of 10 at 30 gives an outage
    // from 30 to 40. It goes to out_.outages and leaves the inventory as it was.
    double const d = seconds(v);
    if (d == 0) v.fail("must be more than 0");
    out_.outages.push_back(Outage{at, at + d});
  }
}

// Keeps vmsOnHost_ in step with work_. The old host is looked up in work_, so this must run before
// the update is applied; afterwards the lookup would give the new host and the key would stay
// listed under the old one. A null `vm` means the VM is going away.
void Builder::placeVm(std::string const& key, Data::Vm const* vm) {
  if (Data::Vm const* before = work_.vms.find(key)) vmsOnHost_[before->hostRef].erase(key);
  if (vm) vmsOnHost_[vm->hostRef].insert(key);
}

// Every inventory change in these handlers comes through here. The order matters: placeVm needs
// the state before the update, apply needs the update intact, and only then is it moved into the
// recorded list.
void Builder::change(double at, Data::Update update) {
  if (auto const* vm = std::get_if<Data::Vm>(&update)) placeVm(vm->key, vm);
  if (auto const* r = std::get_if<Data::Removal>(&update); r && r->kind == Data::Kind::vm) placeVm(r->key, nullptr);
  work_.apply(update);
  out_.changes.push_back(Change{at, std::move(update)});
}

// vCenter shows a move under way (the destination named), then, when it is over, the VM on its new host
// (or, when it failed, still on the old one).
void Builder::migrate(JsonValue const& j, double at) {
  j.onlyKeys({"vm", "host", "duration", "fail"});
  Data::Vm vm = this->vm(j.member("vm"), j.member("vm").text());
  Data::Host const& dst = host(j.member("host"), j.member("host").text());
  if (dst.key == vm.hostRef) j.member("host").fail("the VM runs on " + dst.hostName + " already");
  for (auto const& nic : vm.vnics) {
    // Only a NIC that names a port group but has no port key is checked here, as its port group
    // must exist by name on the destination host too.
    bool const standard = nic.portKey.empty() && !nic.portGroup.empty();
    auto const has = [&](Data::PortGroup const& pg) { return pg.pgName == nic.portGroup; };
    if (standard && std::none_of(dst.portGroups.begin(), dst.portGroups.end(), has))
      j.member("host").fail(dst.hostName + " has no port group \"" + nic.portGroup + "\" for " + nic.label);
  }
  double const duration = j.has("duration") ? seconds(j.member("duration")) : kMigrationSeconds;
  bool const failed = j.boolean("fail", false);
  vm.vmotionDst = dst.key;
  vm.inVmotion = true;
  vm.vmotionFailed = false;
  // The keys are copied because `vm` is moved away just below and the callback runs after this
  // function has returned.
  std::string const vmKey = vm.key;
  std::string const dstKey = dst.key;
  change(at, std::move(vm));
  // The second half looks both objects up again by key, since other events may run in between.
  // Without a duration, a move begun at 10 ends at 15.
  pending_.emplace(at + duration, [this, vmKey, dstKey, failed](double end) {
    Data::Vm const* now = work_.vms.find(vmKey);
    // The VM was removed during the move, so there is nothing left to land.
    if (!now) return;
    // Starts from the VM as it is now, not as it was when the move began, so that changes made
    // meanwhile, such as a new MAC address, are kept.
    Data::Vm landed = *now;
    Data::Host const* to = work_.hosts.find(dstKey);
    if (!failed && to) {
      landed.hostRef = to->key;
      landed.hostName = to->hostName;
    }
    // A destination host that has left the inventory by now also makes the move fail, and the VM
    // stays on its old host.
    landed.vmotionFailed = failed || !to;
    landed.inVmotion = false;
    landed.vmotionDst.clear();
    change(end, std::move(landed));
  });
}

// Shared by the events that alter one NIC. `nic` is part of the copied `vm`, so the edit reaches
// the recorded VM, and nothing is recorded until the edit is done. configId goes up with each such
// event, even when the new value equals the old.
void Builder::changeNic(JsonValue const& j, double at, std::function<void(Data::Vnic&, Data::Vm const&)> const& edit) {
  Data::Vm vm = this->vm(j.member("vm"), j.member("vm").text());
  Data::Vnic& nic = nicWithMac(j.member("mac"), vm);
  edit(nic, vm);
  ++nic.configId;
  change(at, std::move(vm));
}

void Builder::moveNic(JsonValue const& j, double at) {
  j.onlyKeys({"vm", "mac", "portGroup"});
  changeNic(j, at, [&](Data::Vnic& nic, Data::Vm const& vm) {
    // The port group is looked up for the host the VM is on at this moment, which an earlier
    // migration may have changed.
    bindVnic(nic, j.member("portGroup"), j.member("portGroup").text(), *work_.hosts.find(vm.hostRef));
  });
}

void Builder::setMac(JsonValue const& j, double at) {
  j.onlyKeys({"vm", "mac", "to"});
  std::string const to = macText(j.member("to"));
  // Later events must name this NIC by its new address, since NICs are found by the address they
  // have at that time.
  changeNic(j, at, [&](Data::Vnic& nic, Data::Vm const&) { nic.macAddress = to; });
}

void Builder::setCounters(JsonValue const& j, double at) {
  j.onlyKeys({"vm", "mac", "counters"});
  // Works on the VM without copying it and records no change: counters are handed on with their
  // time, and configId stays as it is.
  Data::Vm const& vm = this->vm(j.member("vm"), j.member("vm").text());
  portCountersIs(j.member("counters"), nicWithMac(j.member("mac"), vm), at);
}

void Builder::setVlan(JsonValue const& j, double at) {
  j.onlyKeys({"portGroup", "host", "datacenter", "vlan", "trunk"});
  // With "host" the port group is a standard one inside that host, so the whole host is copied,
  // edited and recorded. Without it the port group is a distributed one, which is an object of its
  // own.
  if (auto const h = j.optionalMember("host")) {
    if (j.has("datacenter")) j.fail("\"host\" and \"datacenter\" exclude each other");
    Data::Host changed = host(*h, h->text());
    readVlans(j, standardPortGroup(j.member("portGroup"), changed), true);
    change(at, std::move(changed));
    return;
  }
  Data::PortGroup changed = *work_.portGroups.find(dvPortGroupKey(j));
  readVlans(j, changed, false);
  change(at, std::move(changed));
}

// A host's VMkernel NIC takes another address or port group (either may be left out).
void Builder::setVmknic(JsonValue const& j, double at) {
  j.onlyKeys({"host", "device", "ip", "portGroup"});
  Data::Host changed = host(j.member("host"), j.member("host").text());
  std::string const device = j.member("device").text();
  auto const nic =
      std::find_if(changed.vnics.begin(), changed.vnics.end(), [&](Data::Vnic const& n) { return n.key == device; });
  if (nic == changed.vnics.end()) j.member("device").fail("the host has no VMkernel NIC \"" + device + "\"");
  if (auto const ip = j.optionalMember("ip")) nic->ipAddrWithMask = ipText(*ip);
  if (auto const pg = j.optionalMember("portGroup")) bindVnic(*nic, *pg, pg->text(), changed);
  // Raised once per event, whether the address, the port group or both were given.
  ++nic->configId;
  change(at, std::move(changed));
}

// A distributed port group: the one of that name in the datacenter given, or the only one.
std::string Builder::dvPortGroupKey(JsonValue const& j) const {
  std::string const name = j.member("portGroup").text();
  std::string key;
  std::string const dcKey = j.has("datacenter")
                                ? keyOf(dcByName_, j.member("datacenter"), j.member("datacenter").text(), "datacenter")
                                : std::string();
  // All datacenters are searched unless one is given. A second match is an error, not a silent
  // choice: if two datacenters each have a port group "web", the event must say which is meant.
  for (auto const& [dc, names] : dvPortGroups_) {
    if (!dcKey.empty() && dc != dcKey) continue;
    auto const it = names.find(name);
    if (it == names.end()) continue;
    if (!key.empty()) j.member("portGroup").fail("names port groups of several datacenters: add \"datacenter\"");
    key = it->second;
  }
  if (key.empty()) j.member("portGroup").fail("no distributed port group named \"" + name + "\"");
  return key;
}

void Builder::addHost(JsonValue const& j, double at) {
  j.onlyKeys({"cluster", "host"});
  JsonValue const c = j.member("cluster");
  auto const it = clusterByName_.find(c.text());
  if (it == clusterByName_.end()) c.fail("no cluster named \"" + c.text() + "\"");
  ClusterInfo const& cluster = clusters_[it->second];
  change(at, readHost(j.member("host"), cluster.dcKey, cluster.key));
}

// A host leaves the inventory with the VMs it holds.
void Builder::removeHost(JsonValue const& j, double at) {
  Data::Host const& h = host(j, j.text());
  std::string const key = h.key;
  auto const on = vmsOnHost_.find(key);
  // The keys are copied out first because each removeVm below ends in placeVm, which erases from
  // the very set being read. Sorting them gives the removals a fixed order.
  std::vector<std::string> vms;
  if (on != vmsOnHost_.end()) vms.assign(on->second.begin(), on->second.end());
  std::sort(vms.begin(), vms.end());
  for (auto const& vm : vms) removeVm(vm, at);
  // The VMs have gone by now, so no recorded state has a VM on a host already removed. The name is
  // dropped while `h` can still be read, before the host itself goes.
  hostByName_.erase(h.hostName);
  change(at, Data::Removal{Data::Kind::host, key});
}

// `key` must belong to a VM still in work_, as the result of find is used unchecked. The name is
// read from there, so it has to be dropped before change() removes the VM.
void Builder::removeVm(std::string const& key, double at) {
  vmByName_.erase(work_.vms.find(key)->vmName);
  change(at, Data::Removal{Data::Kind::vm, key});
}

}  // namespace VmwareVI::Sim
