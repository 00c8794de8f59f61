/*
 * Plays the timeline events that change display names and that add or remove distributed port
 * groups. A rename looks its object up by name, edits a copy and hands that to change(), which
 * applies it to the working inventory and records it in the scenario. Where other records repeat
 * the name, they are changed at the same time, after the object itself. The name maps are updated
 * alongside, because later events find their objects through them.
 */
#include <algorithm>

#include "platform/vmwarevi/PnicConfigId.h"
#include "platform/vmwarevi/sim/Builder.h"

namespace VmwareVI::Sim {

template <class Edit>
void Builder::changeVms(double at, Edit&& edit) {
  // The edited copies are gathered first and applied after the walk, since change() updates the
  // same inventory that forEach is going through. VMs for which `edit` returns false get no entry
  // in the timeline.
  std::vector<Data::Vm> changed;
  work_.vms.forEach([&](Data::Vm const& vm) {
    Data::Vm copy = vm;
    if (edit(copy)) changed.push_back(std::move(copy));
  });
  for (auto& vm : changed) change(at, std::move(vm));
}

// {"host" | "vm" | "distributedSwitch" | "portGroup" (with "host" for a standard one, "datacenter"), "to"}
void Builder::rename(JsonValue const& j, double at) {
  std::string const to = j.member("to").text();
  if (to.empty()) j.member("to").fail("must not be empty");
  // This key is tested first because "host" has two meanings: beside "portGroup" it says where a
  // standard port group lives, alone it is the host to rename.
  if (j.has("portGroup")) {
    j.onlyKeys({"portGroup", "host", "datacenter", "to"});
    renamePortGroup(j, to, at);
    return;
  }
  j.onlyKeys({"host", "vm", "distributedSwitch", "to"});
  std::string const what = j.oneOf({"host", "vm", "distributedSwitch"});
  if (what == "host")
    renameHost(j.member("host"), to, at);
  else if (what == "vm")
    renameVm(j.member("vm"), to, at);
  else
    renameDvs(j.member("distributedSwitch"), to, at);
}

// The VMs on the host show its new name too.
void Builder::renameHost(JsonValue const& j, std::string const& to, double at) {
  Data::Host changed = host(j, j.text());
  enterName(hostByName_, j, to, changed.key, "host");
  // changed.hostName still holds the old name here, so the erase has to come before the assignment
  // below.
  hostByName_.erase(changed.hostName);
  changed.hostName = to;
  // Copied because `changed` is moved away before the VMs are compared with it.
  std::string const key = changed.key;
  change(at, std::move(changed));
  changeVms(at, [&](Data::Vm& vm) {
    if (vm.hostRef != key) return false;
    vm.hostName = to;
    return true;
  });
}

void Builder::renameVm(JsonValue const& j, std::string const& to, double at) {
  Data::Vm changed = vm(j, j.text());
  enterName(vmByName_, j, to, changed.key, "VM");
  vmByName_.erase(changed.vmName);
  changed.vmName = to;
  change(at, std::move(changed));
}

// As vCenter shows it: the switch, then the hosts' NICs on it and the VMs' vNICs on it.
void Builder::renameDvs(JsonValue const& j, std::string const& to, double at) {
  Data::Dvs changed = *work_.dvses.find(keyOf(dvsByName_, j, j.text(), "distributed switch"));
  enterName(dvsByName_, j, to, changed.key, "distributed switch");
  dvsByName_.erase(changed.dvsName);
  changed.dvsName = to;
  // NICs refer to the switch by its UUID, which a rename leaves alone, so it finds them whatever
  // name they carry.
  std::string const uuid = changed.uuId;
  change(at, std::move(changed));
  auto const renameOn = [&](auto& nics) {
    bool any = false;
    for (auto& nic : nics) {
      if (nic.switchId != uuid) continue;
      nic.dvsName = to;
      any = true;
    }
    return any;
  };
  std::vector<Data::Host> hosts;
  work_.hosts.forEach([&](Data::Host const& h) {
    Data::Host copy = h;
    // Kept in a variable because it is needed twice: a physical NIC's configuration id is worked
    // out from its data and must be renewed after the new name is in, and the host must be
    // recorded even if no VMkernel NIC matched.
    bool const pnics = renameOn(copy.pnics);
    if (pnics)
      for (auto& p : copy.pnics) p.configId = Data::pnicConfigId(p);
    // renameOn comes first in the condition on purpose: with `pnics` in front, a host with a
    // matching physical NIC would skip the renaming of its VMkernel NICs.
    if (renameOn(copy.vnics) || pnics) hosts.push_back(std::move(copy));
  });
  for (auto& h : hosts) change(at, std::move(h));
  changeVms(at, [&](Data::Vm& vm) { return renameOn(vm.vnics); });
}

// A standard port group's VMs name it by display name: their vNICs follow.
void Builder::renamePortGroup(JsonValue const& j, std::string const& to, double at) {
  if (auto const h = j.optionalMember("host")) {
    if (j.has("datacenter")) j.fail("\"host\" and \"datacenter\" exclude each other");
    Data::Host changed = host(*h, h->text());
    Data::PortGroup& pg = standardPortGroup(j.member("portGroup"), changed);
    std::string const from = pg.pgName;
    // The group itself is among those compared, so a rename to the name it already has fails too.
    for (auto const& other : changed.portGroups)
      if (other.pgName == to) j.member("to").fail(changed.hostName + " has a port group named \"" + to + "\" already");
    pg.pgName = to;
    std::string const key = changed.key;
    change(at, std::move(changed));
    changeVms(at, [&](Data::Vm& vm) {
      bool any = false;
      for (auto& nic : vm.vnics) {
        // An empty portKey marks a vNIC on a standard port group. The host must match as well,
        // since another host may have a standard port group of the same name.
        if (vm.hostRef != key || !nic.portKey.empty() || nic.portGroup != from) continue;
        nic.portGroup = to;
        any = true;
      }
      return any;
    });
    return;
  }
  // No VM is touched in this case: a vNIC on a distributed port group holds the group's key, which
  // stays the same.
  Data::PortGroup changed = *work_.portGroups.find(dvPortGroupKey(j));
  Names& names = dvPortGroups_[dvsDatacenter_.at(changed.switchRef)];
  enterName(names, j.member("to"), to, changed.key, "distributed port group");
  names.erase(j.member("portGroup").text());
  changed.pgName = to;
  change(at, std::move(changed));
}

// {"distributedSwitch", "portGroup": {"name", VLANS, "vtep"}}
void Builder::addPortGroup(JsonValue const& j, double at) {
  j.onlyKeys({"distributedSwitch", "portGroup"});
  JsonValue const s = j.member("distributedSwitch");
  Data::Dvs const dvs = *work_.dvses.find(keyOf(dvsByName_, s, s.text(), "distributed switch"));
  change(at, readDvPortGroup(j.member("portGroup"), dvs));
}

// {"portGroup", "datacenter" (optional)}; vCenter refuses to remove a port group a VM is on.
void Builder::removePortGroup(JsonValue const& j, double at) {
  j.onlyKeys({"portGroup", "datacenter"});
  std::string const key = dvPortGroupKey(j);
  work_.vms.forEach([&](Data::Vm const& vm) {
    // Power state plays no part: a VM that is switched off holds the port group as well. The
    // portKey test leaves out standard vNICs, whose portGroup is a display name and not a key.
    for (auto const& nic : vm.vnics)
      if (!nic.portKey.empty() && nic.portGroup == key) j.member("portGroup").fail("in use by VM " + vm.vmName);
  });
  // The switch is read from the port group's record, so the name has to go before change() removes
  // that record.
  Names& names = dvPortGroups_[dvsDatacenter_.at(work_.portGroups.find(key)->switchRef)];
  std::erase_if(names, [&](auto const& entry) { return entry.second == key; });
  change(at, Data::Removal{Data::Kind::portGroup, key});
}

}  // namespace VmwareVI::Sim
