/*
 * Turns the agent's JSON document into the text the CLI prints. showAllView parses and checks the
 * document, then its render mode picks summary, one table with a heading per switch, or detail, a
 * block of labelled lines per VM. Both walk the document through forEachSwitch, interfacesOf and
 * vmsOf, which sort pointers and leave the JSON as it is. Those pointers are borrowed from the
 * parsed root, so they hold only while showAllView keeps it.
 */
#include "client/ShowAllView.h"

#include <jansson.h>

#include <algorithm>
#include <array>

#include "client/TableText.h"
#include "platform/orb/JsonOwner.h"

namespace Client {

namespace {

constexpr char kNone[] = "-";

// Strings come back already escaped by cellText, so the result must not be escaped again, or its
// backslashes would be doubled twice. The json_is_* checks are false for a null pointer, so a
// missing member falls through to "-", as do reals, arrays and objects.
std::string textOf(json_t const* v) {
  if (json_is_string(v)) return cellText(json_string_value(v));
  if (json_is_integer(v)) return std::to_string(json_integer_value(v));
  if (json_is_true(v)) return "yes";
  if (json_is_false(v)) return "no";
  return kNone;  // null or missing
}

std::string member(json_t const* object, char const* key) { return textOf(json_object_get(object, key)); }

// One interface of a neighbour switch as the document has it.
struct Intf {
  std::string name;
  std::string portChannel;  // of this switch; empty when none
  // Borrowed from the parsed document; no reference is taken.
  json_t const* object;
};

// The neighbour key without its "(address)": a system name such as "leaf1.lab".
std::string systemName(std::string const& key) { return key.substr(0, key.find('(')); }

// The interfaces of one neighbour switch in the order the CLI lists them: by name, a port-channel's
// members together at the port-channel's place.
std::vector<Intf> interfacesOf(std::string const& switchKey, json_t const* intfs, SwitchContext const& context) {
  bool const thisSwitch = std::ranges::find(context.names, systemName(switchKey)) != context.names.end();
  std::vector<Intf> list;
  char const* name;
  json_t* object;
  json_object_foreach(const_cast<json_t*>(intfs), name, object) {
    Intf i{name, "", object};
    if (thisSwitch)
      for (auto const& [pc, members] : context.portChannels)
        if (std::ranges::find(members, i.name) != members.end()) i.portChannel = pc;
    list.push_back(i);
  }
  // Sort key: a member takes its port-channel's name. With Ethernet5 and Ethernet6 in
  // Port-Channel10 the order is Ethernet10, Ethernet5, Ethernet6. summary relies on members being
  // adjacent.
  auto const place = [](Intf const& i) { return i.portChannel.empty() ? i.name : i.portChannel; };
  std::ranges::sort(list, [&](Intf const& a, Intf const& b) {
    if (place(a) != place(b)) return naturalLess(place(a), place(b));
    return naturalLess(a.name, b.name);
  });
  return list;
}

// The VM objects of an interface, by VM name and then vNIC.
std::vector<json_t const*> vmsOf(json_t const* intf) {
  std::vector<json_t const*> vms;
  char const* mac;
  json_t* vm;
  json_object_foreach(json_object_get(intf, "vms"), mac, vm) vms.push_back(vm);
  // Names compare naturally, so "web-9" comes before "web-10"; the vNIC decides between entries of
  // the same VM name.
  std::ranges::sort(vms, [](json_t const* a, json_t const* b) {
    std::string const x = member(a, "vmName"), y = member(b, "vmName");
    if (x != y) return naturalLess(x, y);
    return naturalLess(member(a, "vNic"), member(b, "vNic"));
  });
  return vms;
}

// Calls back with the switch key and its "intfs" object, in natural key order. That pointer is
// null when the member is missing, and the loop in interfacesOf then runs zero times.
template <class F>
void forEachSwitch(json_t const* root, F&& each) {
  std::vector<std::pair<std::string, json_t const*>> switches;
  char const* key;
  json_t* sw;
  json_object_foreach(json_object_get(root, "switches"), key, sw) switches.emplace_back(key, sw);
  std::ranges::sort(switches, [](auto const& a, auto const& b) { return naturalLess(a.first, b.first); });
  for (auto const& [name, object] : switches) each(name, json_object_get(object, "intfs"));
}

// Joins the flags with commas: a VM in vMotion with the state "secondary" gives
// "vMotion,FT-secondary". Other states, such as "notConfigured", add nothing, so the result may be
// empty.
std::string flagsOf(json_t const* vm) {
  std::string flags;
  auto const add = [&](std::string const& f) { flags += (flags.empty() ? "" : ",") + f; };
  if (json_is_true(json_object_get(vm, "inVmotion"))) add("vMotion");
  std::string const ft = member(vm, "failoverToleranceState");
  if (ft == "primary" || ft == "secondary") add("FT-" + ft);
  return flags;
}

std::string summary(json_t const* root, SwitchContext const& context) {
  static std::vector<std::string> const kHeading{"Interface", "Host",       "Uplink", "vSwitch", "VM",   "vNIC",
                                                 "MAC",       "Port group", "VLAN",   "Power",   "Flags"};
  Table table;
  // Set by the first switch: later ones put an empty line before their heading, and if it is still
  // false at the end the message is returned.
  bool any = false;
  forEachSwitch(root, [&](std::string const& name, json_t const* intfs) {
    if (any) table.headingIs("");
    any = true;
    table.headingIs("Switch " + cellText(name));
    table.rowIs(kHeading);
    std::string portChannel;
    for (Intf const& i : interfacesOf(name, intfs, context)) {
      // Gives a port-channel a row of its own above its members. Comparing with the previous
      // interface is enough because the sort keeps members together.
      if (i.portChannel != portChannel && !i.portChannel.empty()) table.rowIs({cellText(i.portChannel)});
      portChannel = i.portChannel;
      std::vector<std::string> const where{(i.portChannel.empty() ? "" : "  ") + cellText(i.name),
                                           member(i.object, "hostName"), member(i.object, "uplinkName"),
                                           member(i.object, "switchName")};
      auto const vms = vmsOf(i.object);
      if (vms.empty()) {
        auto row = where;
        row.insert(row.end(), {"(no VMs)"});
        table.rowIs(row);
      }
      for (json_t const* vm : vms) {
        auto row = where;
        row.insert(row.end(), {member(vm, "vmName"), member(vm, "vNic"), member(vm, "macAddress"),
                               member(vm, "portGroup"), member(vm, "vlan"), member(vm, "powerStatus"), flagsOf(vm)});
        table.rowIs(row);
      }
    }
  });
  if (!any) return "No ESX host reports this switch as its CDP/LLDP neighbour yet: no interface to show.\n";
  return table.text();
}

// The members of a VM object in the order they are shown, with their labels.
constexpr std::array<std::pair<char const*, char const*>, 20> kVmFields{{
    {"vmName", "VM"},
    {"vNic", "vNIC"},
    {"macAddress", "MAC address"},
    {"portGroup", "Port group"},
    {"vlan", "VLAN"},
    {"powerStatus", "Power"},
    {"inVmotion", "In vMotion"},
    {"failoverToleranceState", "Fault tolerance"},
    {"vmType", "VM type"},
    {"interface", "Interface"},
    {"host", "Host"},
    {"switch", "Virtual switch"},
    {"datacenter", "Datacenter"},
    {"vCenterUrl", "vCenter"},
    {"nsxConnected", "NSX connected"},
    {"logicalSwitch", "Logical switch"},
    {"vni", "VNI"},
    {"transportZone", "Transport zone"},
    {"vtepIp", "VTEP address"},
    {"transportVlan", "Transport VLAN"},
}};

std::string detail(json_t const* root, SwitchContext const& context) {
  std::string out;
  forEachSwitch(root, [&](std::string const& name, json_t const* intfs) {
    for (Intf const& i : interfacesOf(name, intfs, context)) {
      for (json_t const* vm : vmsOf(i.object)) {
        Table table;
        for (auto const& [key, label] : kVmFields) {
          // The keys "interface" and "host" also mark where lines from outside the VM object go.
          // Those lines appear even when the VM lacks the key, since the tests look at the list's
          // key.
          std::string_view const k = key;
          // The interface's own lines go with the VM's interface and host.
          if (k == "interface") table.rowIs({"Switch:", cellText(name)});
          // A missing member is skipped, but a JSON null is still a value to json_object_get, so
          // it is shown as "-".
          if (json_object_get(vm, key)) table.rowIs({std::string(label) + ":", member(vm, key)});
          if (k == "interface" && !i.portChannel.empty()) table.rowIs({"Port-channel:", cellText(i.portChannel)});
          if (k == "host") table.rowIs({"Uplink:", member(i.object, "uplinkName")});
        }
        // Members of a later agent are shown under their own names.
        char const* key;
        json_t* value;
        json_object_foreach(const_cast<json_t*>(vm), key, value) {
          if (std::ranges::none_of(kVmFields, [&](auto const& f) { return std::string_view(f.first) == key; }))
            table.rowIs({cellText(key) + ":", textOf(value)});
        }
        out += (out.empty() ? "" : "\n") + table.text();
      }
    }
  });
  // A VM adds at least its "Switch:" line, so empty text means that no VM was found.
  if (out.empty()) return "No VM with this MAC address behind the switch's interfaces.\n";
  return out;
}

}  // namespace

std::optional<std::string> showAllView(std::string const& document, SwitchContext const& context) {
  Orb::JsonOwner const root(json_loads(document.c_str(), 0, nullptr));
  // A failed parse gives null, which json_is_object rejects, so the first check covers bad JSON as
  // well as a root of another type.
  if (!json_is_object(root.get()) || !json_is_object(json_object_get(root.get(), "switches"))) return std::nullopt;
  // Without a render mode this is "-", which matches neither view.
  std::string const mode = member(root.get(), "_renderMode");
  if (mode == "summary") return summary(root.get(), context);
  if (mode == "detail") return detail(root.get(), context);
  return std::nullopt;
}

}  // namespace Client
