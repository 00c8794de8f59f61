/*
 * Turns the answers of WaitForUpdatesEx into ObjectUpdate records, with a table that ties each
 * property path to a Property and a decoder. Reading goes from the outside in: filterSet,
 * objectSet, changeSet, then the single change, whose name picks the row that decodes its val.
 * Finished objects leave through the sink of a StreamedUpdateSet, and the plain UpdateSet overload
 * is the same reader with a sink that collects them. No decoding state is kept between calls; what
 * a later step needs travels in the record being filled, as the path does in PropertyChange.
 */
#include "platform/vmwarevi/soap/VimProperties.h"

#include <algorithm>

#include "platform/vmwarevi/soap/VimFields.h"

namespace VmwareVI::Soap {

// The update records' own tables, found by the generic readers.
std::span<EnumText<UpdateKind> const> enumTexts(UpdateKind);
std::span<EnumText<ChangeOp> const> enumTexts(ChangeOp);
std::span<Field<PropertyChange> const> fieldsOf(PropertyChange const&);
std::span<Field<ObjectUpdate> const> fieldsOf(ObjectUpdate const&);

namespace {

// The result converts to PropertyValue on return, so T must be one of its alternatives, and
// whoever takes the value out has to ask for the same T. With std::string the text stays as sent:
// config.template is a boolean in the API but arrives here as its text.
template <class T>
PropertyValue valueOf(VimXmlReader& reader, XmlElement const& element) {
  T value{};
  read(reader, element, value);
  return value;
}

// An element without children still gives a value, an empty vector, which differs from a property
// that was never sent.
template <class T>
PropertyValue arrayOf(VimXmlReader& reader, XmlElement const& element) {
  std::vector<T> value;
  readArray(reader, element, value);
  return value;
}

// VirtualEthernetCard and its subtypes; the other devices of a VM are skipped.
constexpr std::string_view kEthernetCardTypes[] = {
    "VirtualEthernetCard", "VirtualE1000",   "VirtualE1000e",       "VirtualPCNet32",           "VirtualVmxnet",
    "VirtualVmxnet2",      "VirtualVmxnet3", "VirtualVmxnet3Vrdma", "VirtualSriovEthernetCard",
};

PropertyValue ethernetCards(VimXmlReader& reader, XmlElement const& element) {
  std::vector<VirtualEthernetCard> cards;
  XmlElement child;
  while (reader.nextChild(element, child)) {
    // The declared type sits on the child, so it is asked for after nextChild and before read
    // moves the reader into the card. A card is added only once its type has matched, so a disk or
    // controller leaves no blank entry behind.
    if (std::ranges::find(kEthernetCardTypes, reader.xsiType()) != std::end(kEthernetCardTypes))
      read(reader, child, cards.emplace_back());
  }
  return cards;
}

// The VLAN specs share the element name "vlanId" with different contents: the type picks the table.
struct VlanSpecType {
  std::string_view xsiType;
  DvsVlanSpec::Kind kind;
  std::span<Field<DvsVlanSpec> const> fields;
};
constexpr Field<DvsVlanSpec> kVlanIdFields[] = {field<&DvsVlanSpec::vlanId>("vlanId")};
constexpr Field<DvsVlanSpec> kTrunkFields[] = {field<&DvsVlanSpec::trunkRanges>("vlanId")};
constexpr Field<DvsVlanSpec> kPvlanFields[] = {field<&DvsVlanSpec::pvlanId>("pvlanId")};
constexpr VlanSpecType kVlanSpecTypes[] = {
    {"VmwareDistributedVirtualSwitchVlanIdSpec", DvsVlanSpec::Kind::vlanId, kVlanIdFields},
    {"VmwareDistributedVirtualSwitchTrunkVlanSpec", DvsVlanSpec::Kind::trunk, kTrunkFields},
    {"VmwareDistributedVirtualSwitchPvlanSpec", DvsVlanSpec::Kind::pvlan, kPvlanFields},
};

// Returns a spec even when the type matches no row: its kind and fields then keep the defaults of
// DvsVlanSpec.
PropertyValue dvsVlan(VimXmlReader& reader, XmlElement const& element) {
  DvsVlanSpec spec;
  // Copied before any field is read, because the loop goes on comparing after a match, when
  // readFields has already moved the reader.
  std::string const type = reader.xsiType();
  for (auto const& t : kVlanSpecTypes) {
    if (t.xsiType == type) {
      spec.kind = t.kind;
      readFields(reader, element, spec, t.fields);
    }
  }
  return spec;
}

// Types in runs (see inventoryTypes); HostSystem.config.network is read per array so that a change
// to one of them does not resend the others.
constexpr PropertyPath kProperties[] = {
    {"HostSystem", "name", Property::name, valueOf<std::string>},
    {"HostSystem", "parent", Property::parent, valueOf<MoRef>},
    {"HostSystem", "summary.hardware", Property::hostHardware, valueOf<HostHardwareSummary>},
    {"HostSystem", "hardware.pciDevice", Property::hostPciDevices, arrayOf<HostPciDevice>},
    {"HostSystem", "configManager.networkSystem", Property::hostNetworkSystem, valueOf<MoRef>},
    {"HostSystem", "config.network.pnic", Property::hostPnics, arrayOf<PhysicalNic>},
    {"HostSystem", "config.network.vnic", Property::hostVnics, arrayOf<HostVirtualNic>},
    {"HostSystem", "config.network.vswitch", Property::hostVswitches, arrayOf<HostVirtualSwitch>},
    {"HostSystem", "config.network.portgroup", Property::hostPortGroups, arrayOf<HostPortGroup>},
    {"HostSystem", "config.network.proxySwitch", Property::hostProxySwitches, arrayOf<HostProxySwitch>},
    {"VirtualMachine", "name", Property::name, valueOf<std::string>},
    {"VirtualMachine", "runtime.host", Property::vmHost, valueOf<MoRef>},
    {"VirtualMachine", "runtime.powerState", Property::vmPowerState, valueOf<std::string>},
    {"VirtualMachine", "runtime.faultToleranceState", Property::vmFaultToleranceState, valueOf<std::string>},
    {"VirtualMachine", "config.hardware.device", Property::vmEthernetCards, ethernetCards},
    {"VirtualMachine", "config.template", Property::vmTemplate, valueOf<std::string>},
    {"VirtualMachine", "config.ftInfo.role", Property::vmFtRole, valueOf<std::string>},
    {"DistributedVirtualSwitch", "name", Property::name, valueOf<std::string>},
    {"DistributedVirtualSwitch", "uuid", Property::dvsUuid, valueOf<std::string>},
    {"DistributedVirtualPortgroup", "name", Property::name, valueOf<std::string>},
    {"DistributedVirtualPortgroup", "key", Property::portgroupKey, valueOf<std::string>},
    {"DistributedVirtualPortgroup", "config.distributedVirtualSwitch", Property::portgroupDvs, valueOf<MoRef>},
    {"DistributedVirtualPortgroup", "config.defaultPortConfig.vlan", Property::portgroupVlan, dvsVlan},
    {"Datacenter", "name", Property::name, valueOf<std::string>},
    {"Datacenter", "hostFolder", Property::datacenterHostFolder, valueOf<MoRef>},
    {"ComputeResource", "name", Property::name, valueOf<std::string>},
    {"ComputeResource", "parent", Property::parent, valueOf<MoRef>},
    {"Folder", "parent", Property::parent, valueOf<MoRef>},
};

// Not in the view: the event collector is watched as an object of its own.
constexpr PropertyPath kEventPage{"EventHistoryCollector", "latestPage", Property::eventPage, arrayOf<VmMoveEvent>};

// A path means the same in every type that has it, so the path alone finds the decoder.
PropertyPath const* findPath(std::string_view path) {
  // The event page has no row in kProperties, so without this test "latestPage" would find no
  // decoder.
  if (path == kEventPage.path) return &kEventPage;
  // The first row with the path wins: "name" of a VirtualMachine is decoded by the HostSystem row.
  // That holds as long as rows sharing a path also share Property and decoder; a row that differed
  // would not be reached. The whole path must match, so "config.network" finds nothing.
  auto const it = std::ranges::find(kProperties, path, &PropertyPath::path);
  return it == std::end(kProperties) ? nullptr : it;
}

// The path is stored even when the table does not know it; only `property` then keeps its default.
void readChangePath(VimXmlReader& reader, XmlElement const& element, PropertyChange& change) {
  change.path = reader.text(element);
  if (auto const* p = findPath(change.path)) change.property = p->property;
}

// Looks the path up again, as the change carries the path and not the row. With an unknown path
// the value is left unset.
void readChangeValue(VimXmlReader& reader, XmlElement const& element, PropertyChange& change) {
  if (auto const* p = findPath(change.path)) change.value = p->decode(reader, element);
}

// Each element gets its own ObjectUpdate, which is moved out at once, so a large answer is never
// held as a whole here. The sink runs in the middle of parsing, before the rest of the answer has
// been read.
void readObjectSet(VimXmlReader& reader, XmlElement const& element, StreamedUpdateSet& updates) {
  ObjectUpdate object;
  read(reader, element, object);
  updates.sink(std::move(object));
}

// Objects of several filter sets go to the one sink in the order read, with nothing to tell which
// filter they came from.
void readFilterSet(VimXmlReader& reader, XmlElement const& element, StreamedUpdateSet& updates) {
  static constexpr Field<StreamedUpdateSet> kFilterUpdateFields[] = {{"objectSet", &readObjectSet}};
  readFields(reader, element, updates, kFilterUpdateFields);
}

void readVersion(VimXmlReader& reader, XmlElement const& element, StreamedUpdateSet& updates) {
  read(reader, element, updates.set.version);
}

// In the vSphere schema this element follows the filter sets, so a sink cannot count on the flag;
// it is for the caller, after read has returned.
void readTruncated(VimXmlReader& reader, XmlElement const& element, StreamedUpdateSet& updates) {
  read(reader, element, updates.set.truncated);
}

}  // namespace

// The argument only selects the overload and its value is ignored. The table is static so that the
// returned span outlives the call.
std::span<EnumText<UpdateKind> const> enumTexts(UpdateKind) {
  static constexpr EnumText<UpdateKind> texts[] = {
      {"enter", UpdateKind::enter}, {"modify", UpdateKind::modify}, {"leave", UpdateKind::leave}};
  return texts;
}

std::span<EnumText<ChangeOp> const> enumTexts(ChangeOp) {
  static constexpr EnumText<ChangeOp> texts[] = {{"assign", ChangeOp::assign},
                                                 {"add", ChangeOp::add},
                                                 {"remove", ChangeOp::remove},
                                                 {"indirectRemove", ChangeOp::indirectRemove}};
  return texts;
}

std::span<Field<PropertyChange> const> fieldsOf(PropertyChange const&) {
  // "name" comes before "val" in a PropertyChange, so the path is known when the value is read.
  static constexpr Field<PropertyChange> fields[] = {
      {"name", &readChangePath}, field<&PropertyChange::op>("op"), {"val", &readChangeValue}};
  return fields;
}

// The changes in changeSet are records too, read through the PropertyChange table above.
std::span<Field<ObjectUpdate> const> fieldsOf(ObjectUpdate const&) {
  static constexpr Field<ObjectUpdate> fields[] = {field<&ObjectUpdate::kind>("kind"), field<&ObjectUpdate::obj>("obj"),
                                                   field<&ObjectUpdate::changeSet>("changeSet")};
  return fields;
}

std::span<PropertyPath const> inventoryProperties() { return kProperties; }

PropertyPath const& eventPageProperty() { return kEventPage; }

// The list is built on the first call and kept, so the returned span stays valid for later
// callers.
std::span<std::string_view const> inventoryTypes() {
  static std::vector<std::string_view> const types = [] {
    std::vector<std::string_view> out;
    for (auto const& p : kProperties) {
      // Compares with the last type only, which is enough while the rows of a type stay together:
      // the ten HostSystem rows give one entry. A type split into two runs would be listed twice.
      if (out.empty() || out.back() != p.managedType) out.push_back(p.managedType);
    }
    return out;
  }();
  return types;
}

void read(VimXmlReader& reader, XmlElement const& element, StreamedUpdateSet& value) {
  static constexpr Field<StreamedUpdateSet> fields[] = {
      {"version", &readVersion}, {"truncated", &readTruncated}, {"filterSet", &readFilterSet}};
  readFields(reader, element, value, fields);
}

void read(VimXmlReader& reader, XmlElement const& element, UpdateSet& value) {
  // The sink is set in a second step because its lambda refers to `streamed`, which has to exist
  // first. Since `value` is moved in whole, objects it already held stay in front of the new ones.
  StreamedUpdateSet streamed{std::move(value), nullptr};
  streamed.sink = [&](ObjectUpdate&& object) { streamed.set.objects.push_back(std::move(object)); };
  read(reader, element, streamed);
  value = std::move(streamed.set);
}

}  // namespace VmwareVI::Soap
