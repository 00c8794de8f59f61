#include "platform/vmwarevi/soap/InventoryState.h"

#include <optional>

#include <algorithm>
#include <tuple>

#include "platform/vmwarevi/soap/VmMoves.h"

namespace VmwareVI::Soap {

namespace {

// The value of a change; the type's empty value when the property is unset or was removed.
template <class T>
T take(PropertyChange& change) {
  // get_if gives null when the change holds another type, which is how an unset value is told
  // apart. The value is moved out, so a change can be taken once.
  if (auto* value = std::get_if<T>(&change.value)) return std::move(*value);
  return T{};
}

// How each kind of object takes a change of one of its properties.
void assign(InventoryState::Host& host, PropertyChange& c, TextPool& texts) {
  switch (c.property) {
    case Property::name:
      host.name = take<std::string>(c);
      return;
    case Property::parent:
      host.parent = take<MoRef>(c).value;
      return;
    case Property::hostNetworkSystem:
      host.networkSystem = take<MoRef>(c);
      return;
    case Property::hostHardware:
      host.hardware = take<HostHardwareSummary>(c);
      return;
    case Property::hostPciDevices:
      host.pciDevices.clear();
      for (auto& d : take<std::vector<HostPciDevice>>(c))
        host.pciDevices.push_back(
            {std::move(d.id), texts.of(std::move(d.vendorName)), texts.of(std::move(d.deviceName))});
      host.pciDevices.shrink_to_fit();
      return;
    case Property::hostPnics:
      host.pnics = take<std::vector<PhysicalNic>>(c);
      return;
    case Property::hostVnics:
      host.vnics = take<std::vector<HostVirtualNic>>(c);
      return;
    case Property::hostVswitches:
      host.vswitches = take<std::vector<HostVirtualSwitch>>(c);
      return;
    case Property::hostPortGroups:
      host.portGroups = take<std::vector<HostPortGroup>>(c);
      return;
    case Property::hostProxySwitches:
      host.proxySwitches = take<std::vector<HostProxySwitch>>(c);
      return;
    default:
      return;
  }
}

InventoryState::Nic nicOf(VirtualEthernetCard&& card, TextPool& texts) {
  InventoryState::Nic nic;
  nic.key = card.key;
  nic.mac = std::move(card.macAddress);
  nic.label = texts.of(std::move(card.deviceInfo.label));
  nic.connected = card.connectable.connected;
  EthernetCardBacking& b = card.backing;
  if (b.xsiType == "VirtualEthernetCardDistributedVirtualPortBackingInfo") {
    nic.portGroup = texts.of(std::move(b.port.portgroupKey));
    nic.portKey = std::move(b.port.portKey);
    nic.switchUuid = texts.of(std::move(b.port.switchUuid));
  } else if (b.xsiType == "VirtualEthernetCardOpaqueNetworkBackingInfo") {
    nic.portGroup = texts.of(std::move(b.opaqueNetworkId));
  } else {
    nic.portGroup = texts.of(std::move(b.deviceName));  // a standard port group, by name
  }
  return nic;
}

// A card as it was configured before: the same configuration keeps its number, another one counts on.
void configIdIs(InventoryState::Nic& nic, std::vector<InventoryState::Nic> const& before) {
  auto const old = std::find_if(before.begin(), before.end(), [&](auto const& b) { return b.key == nic.key; });
  // A card not seen before keeps the starting number 1.
  if (old == before.end()) return;
  auto const config = [](InventoryState::Nic const& n) {
    // The tuple refers to the fields without copying them. The label is left out, so renaming a
    // card does not count as a new configuration.
    return std::tie(n.portGroup, n.portKey, n.switchUuid, n.mac, n.connected);
  };
  // A card with number 1 that goes from dvportgroup-13 to dvportgroup-14 gets 2. Going back gives
  // 3, not 1, because the comparison is with the last configuration alone.
  nic.configId = config(*old) == config(nic) ? old->configId : old->configId + 1;
}

// Fault tolerance states without a running pair.
bool faultTolerant(std::string const& state) {
  // An unset or removed state arrives as empty text and counts as not fault tolerant.
  return !state.empty() && state != "notConfigured" && state != "disabled";
}

void assign(InventoryState::Vm& vm, PropertyChange& c, TextPool& texts) {
  switch (c.property) {
    case Property::name:
      vm.name = take<std::string>(c);
      return;
    case Property::vmHost:
      vm.host = take<MoRef>(c).value;
      return;
    case Property::vmPowerState:
      vm.poweredOn = take<std::string>(c) == "poweredOn";
      return;
    case Property::vmFaultToleranceState:
      vm.faultTolerant = faultTolerant(take<std::string>(c));
      return;
    case Property::vmFtRole: {
      std::string const role = take<std::string>(c);
      vm.secondary = !role.empty() && role != "1";
      return;
    }
    case Property::vmTemplate:
      vm.isTemplate = take<std::string>(c) == "true";
      return;
    case Property::vmEthernetCards: {
      auto cards = take<std::vector<VirtualEthernetCard>>(c);
      auto const before = std::move(vm.nics);
      vm.nics.clear();
      vm.nics.reserve(cards.size());
      for (auto& card : cards) configIdIs(vm.nics.emplace_back(nicOf(std::move(card), texts)), before);
      return;
    }
    default:
      return;
  }
}

void assign(Data::Dvs& dvs, PropertyChange& c, TextPool&) {
  if (c.property == Property::name) dvs.dvsName = take<std::string>(c);
  if (c.property == Property::dvsUuid) dvs.uuId = take<std::string>(c);
}

void assign(InventoryState::PortGroup& pg, PropertyChange& c, TextPool&) {
  if (c.property == Property::name) pg.name = take<std::string>(c);
  if (c.property == Property::portgroupDvs) pg.dvs = take<MoRef>(c).value;
  if (c.property == Property::portgroupVlan) pg.vlan = take<DvsVlanSpec>(c);
}

void assign(InventoryState::Datacenter& dc, PropertyChange& c, TextPool&) {
  if (c.property == Property::name) dc.name = take<std::string>(c);
  if (c.property == Property::datacenterHostFolder) dc.hostFolder = take<MoRef>(c).value;
}

void assign(InventoryState::Container& container, PropertyChange& c, TextPool&) {
  if (c.property == Property::parent) container.parent = take<MoRef>(c).value;
}

// Whether a change shows in the records of other objects.
bool shownElsewhere(InventoryState::Host const&, Property p) { return p == Property::name; }
// The uuid matters as well as the name, because NICs in other records find the switch's name
// through it.
bool shownElsewhere(Data::Dvs const&, Property p) { return p == Property::name || p == Property::dvsUuid; }
// A datacenter's name or folder and a container's parent are few and rarely simple to trace, so
// each change to them counts as shown.
bool shownElsewhere(InventoryState::Datacenter const&, Property) { return true; }
bool shownElsewhere(InventoryState::Container const&, Property) { return true; }
bool shownElsewhere(InventoryState::Vm const&, Property) { return false; }
bool shownElsewhere(InventoryState::PortGroup const&, Property) { return false; }

enum class Type { unknown, datacenter, folder, computeResource, dvs, portGroup, host, vm, eventCollector };

// The text has to match in full. A type that is not in the table gives unknown, and apply() then
// ignores the update.
Type typeOf(std::string_view managedType) {
  static constexpr std::pair<std::string_view, Type> kTypes[] = {
      {"Datacenter", Type::datacenter},
      {"Folder", Type::folder},
      {"ComputeResource", Type::computeResource},
      {"ClusterComputeResource", Type::computeResource},
      {"DistributedVirtualSwitch", Type::dvs},
      {"VmwareDistributedVirtualSwitch", Type::dvs},
      {"DistributedVirtualPortgroup", Type::portGroup},
      {"HostSystem", Type::host},
      {"VirtualMachine", Type::vm},
      {"EventHistoryCollector", Type::eventCollector},
  };
  for (auto const& [name, type] : kTypes)
    if (name == managedType) return type;
  return Type::unknown;
}

}  // namespace

template <class Object>
void InventoryState::applyObject(std::map<std::string, Object>& objects, Changed* changed, ObjectUpdate&& update) {
  std::string const& key = update.obj.value;
  if (update.kind == UpdateKind::leave) {
    auto const it = objects.find(key);
    if (it == objects.end()) return;
    Object const gone = std::move(it->second);
    objects.erase(it);
    if (!keepsChanges_) return;
    if (changed) changed->removed.insert(key);
    dependentsOf(key, gone);
    return;
  }
  Object& object = objects[key];
  bool const shown = keepsChanges_ && std::ranges::any_of(update.changeSet, [&](PropertyChange const& c) {
                       return shownElsewhere(object, c.property);
                     });
  // Both the objects that showed the old value and those that show the new one get new records.
  if (shown) dependentsOf(key, object);
  for (auto& c : update.changeSet) assign(object, c, texts_);
  if (shown) dependentsOf(key, object);
  if (keepsChanges_ && changed) changed->keys.insert(key);
}

void InventoryState::apply(ObjectUpdate&& update) {
  Type const type = typeOf(update.obj.type);
  switch (type) {
    case Type::datacenter:
      return applyObject(datacenters_, &changedDatacenters_, std::move(update));
    case Type::folder:
    case Type::computeResource: {
      // The update is handed over in the next statement, so the key is copied first.
      std::string const key = update.obj.value;
      applyObject(containers_, nullptr, std::move(update));
      // After a leave the entry is gone. Looking it up with find() keeps this line from creating
      // it again, as operator[] would.
      if (auto const it = containers_.find(key); it != containers_.end())
        it->second.computeResource = type == Type::computeResource;
      return;
    }
    case Type::dvs:
      // Calls on the switch name it by the type the server reports (vCenter's own, or the base type).
      dvsTypes_[update.obj.value] = update.obj.type;
      return applyObject(dvses_, &changedDvses_, std::move(update));
    case Type::portGroup:
      return applyObject(portGroups_, &changedPortGroups_, std::move(update));
    case Type::host:
      return applyObject(hosts_, &changedHosts_, std::move(update));
    case Type::vm:
      return applyObject(vms_, &changedVms_, std::move(update));
    case Type::eventCollector:
      // The page is stored, not applied, and replaces one that is still waiting.
      for (auto& c : update.changeSet)
        if (c.property == Property::eventPage) eventPage_ = take<std::vector<VmMoveEvent>>(c);
      return;
    case Type::unknown:
      return;
  }
}

// Events come by the page: the latest few, unordered, each page holding those of the last. The VMs
// they name are applied by then, whatever the order of the answer.
void InventoryState::applyEventPage() {
  // The order matters for the check below: with 105 handled before 104, event 104 would count as
  // old and be lost.
  std::ranges::sort(eventPage_, {}, &VmMoveEvent::key);
  for (auto const& event : eventPage_) {
    // Pages repeat earlier events. After event 103, a page with 100, 103 and 107 applies 107
    // alone.
    if (event.key <= lastEventKey_) continue;
    // The key counts as seen before the VM is looked up, so an event of a VM that is not held is
    // used up too.
    lastEventKey_ = event.key;
    auto const vm = vms_.find(event.vm.vm.value);
    // moveIs() has to stand before keepsChanges_: before the first inventory() the event must
    // still reach the VM although no change is noted.
    if (vm != vms_.end() && moveIs(vm->second, event) && keepsChanges_) changedVms_.keys.insert(vm->first);
  }
  eventPage_.clear();
}

void InventoryState::dependentsOf(std::string const& key, Host const&) {
  // VM records show their host's name, so the VMs that name this host are due again.
  for (auto const& [vmKey, vm] : vms_)
    if (vm.host == key) changedVms_.keys.insert(vmKey);
}

void InventoryState::dependentsOf(std::string const&, Data::Dvs const& dvs) {
  // Cards on standard port groups have an empty switchUuid, so an empty uuid here would match them
  // all.
  if (dvs.uuId.empty()) return;
  for (auto const& [key, vm] : vms_)
    if (std::ranges::any_of(vm.nics, [&](Nic const& nic) { return nic.switchUuid == dvs.uuId; }))
      changedVms_.keys.insert(key);
  // Hosts are few: they all get new records.
  for (auto const& [key, host] : hosts_) changedHosts_.keys.insert(key);
}

// One folder that moves can change the datacenter of many hosts, so all hosts and datacenters are
// marked instead of tracing which are below it. VM records show no datacenter and are left out.
void InventoryState::dependentsOfTopology() {
  for (auto const& [key, dc] : datacenters_) changedDatacenters_.keys.insert(key);
  for (auto const& [key, host] : hosts_) changedHosts_.keys.insert(key);
}

namespace {

template <class Records, class Map, class Make>
void allRecords(Records& out, Map const& objects, Make const& make) {
  out.reserve(objects.size());
  for (auto const& [key, object] : objects) out.push_back(make(key, object));
}

}  // namespace

Data::Inventory InventoryState::inventory() {
  // VM records show the moves, so the waiting events have to be applied before the records are
  // made.
  applyEventPage();
  auto const make = [this](std::string const& key, auto const& object) { return record(key, object); };
  Data::Inventory out;
  allRecords(out.datacenters, datacenters_, make);
  allRecords(out.dvses, dvses_, make);
  allRecords(out.portGroups, portGroups_, make);
  allRecords(out.hosts, hosts_, make);
  allRecords(out.vms, vms_, make);
  keepsChanges_ = true;
  // What was noted before is already in the records just made; keeping it would report it twice.
  changedDatacenters_ = changedDvses_ = changedPortGroups_ = changedHosts_ = changedVms_ = Changed();
  return out;
}

Data::Updates InventoryState::takeChanges() {
  applyEventPage();
  Data::Updates out;
  auto const removals = [&](Changed const& c, Data::Kind kind) {
    for (auto const& key : c.removed) out.push_back(Data::Removal{kind, key});
  };
  // Removals run from VMs up to datacenters, so a VM goes before the host it names. The records
  // below run the other way.
  removals(changedVms_, Data::Kind::vm);
  removals(changedHosts_, Data::Kind::host);
  removals(changedPortGroups_, Data::Kind::portGroup);
  removals(changedDvses_, Data::Kind::dvs);
  removals(changedDatacenters_, Data::Kind::datacenter);
  auto const records = [&](Changed const& c, auto const& objects) {
    // A key may be noted and its object removed before this call. It has no record then, and the
    // removal alone is reported.
    for (auto const& key : c.keys)
      if (auto const it = objects.find(key); it != objects.end()) out.emplace_back(record(key, it->second));
  };
  records(changedDatacenters_, datacenters_);
  records(changedDvses_, dvses_);
  records(changedPortGroups_, portGroups_);
  records(changedHosts_, hosts_);
  records(changedVms_, vms_);
  changedDatacenters_ = changedDvses_ = changedPortGroups_ = changedHosts_ = changedVms_ = Changed();
  return out;
}

// The pointer leads into the map. It stays valid while the host is held and dangles once the host
// leaves.
MoRef const* InventoryState::networkSystem(std::string const& hostKey) const {
  auto const it = hosts_.find(hostKey);
  return it == hosts_.end() ? nullptr : &it->second.networkSystem;
}

InventoryState::NamedObject InventoryState::managedObject(std::string const& key) const {
  // The maps do not keep the managed type, so the caller passes it along with a way to get the
  // name. Folders and compute resources are not looked up, so their keys give an empty reference.
  auto const named = [&](auto const& objects, char const* type, auto name) -> std::optional<NamedObject> {
    auto const it = objects.find(key);
    if (it == objects.end()) return std::nullopt;
    return NamedObject{MoRef{type, key}, name(it->second)};
  };
  for (auto found : {named(hosts_, "HostSystem", [](Host const& o) { return o.name; }),
                     named(vms_, "VirtualMachine", [](Vm const& o) { return o.name; }),
                     named(datacenters_, "Datacenter", [](Datacenter const& o) { return o.name; }),
                     named(portGroups_, "DistributedVirtualPortgroup", [](PortGroup const& o) { return o.name; })})
    if (found) return *found;
  // A switch may have one of two managed types, so the reported one is used. at() finds it because
  // apply() stores the type before the switch enters dvses_.
  if (auto const dvs = dvses_.find(key); dvs != dvses_.end())
    return NamedObject{MoRef{dvsTypes_.at(key), key}, dvs->second.dvsName};
  return NamedObject{};
}

}  // namespace VmwareVI::Soap
