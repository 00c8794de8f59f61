// vCenter's objects as the inventory's records: what a full retrieval makes of them, and which whole
// records a change of one property brings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/vmwarevi/soap/InventoryState.h"
#include "platform/vmwarevi/soap/VimAnswer.h"

namespace VmwareVI::Soap {
namespace {

// Reads a recorded answer from the test data folder through the same reader as a live one. A
// failed read is reported by EXPECT, which does not stop the test, so the updates are returned as
// far as they were read.
UpdateSet fixture(std::string const& file = "updateset.xml") {
  std::ifstream in(std::string(GW_SOAP_TESTDATA) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  UpdateSet updates;
  // The failure is described only when there is one; dereferencing the empty result would be
  // undefined.
  auto const failure = readAnswer(AnswerBody(text.str()), "WaitForUpdatesEx", updates);
  EXPECT_FALSE(failure) << (failure ? describe(*failure) : "");
  return updates;
}

// Makes an update with one assigned property. The first text of the change stays empty because the
// state goes by the property and its value.
ObjectUpdate modify(std::string type, std::string ref, Property property, PropertyValue value) {
  return {UpdateKind::modify, {std::move(type), std::move(ref)}, {{"", property, ChangeOp::assign, std::move(value)}}};
}

// The result refers into the vector, so the records must outlive its use. A missing key throws,
// which fails the test at once instead of going on with a wrong record.
template <class T>
T const& only(std::vector<T> const& records, std::string const& key) {
  for (auto const& r : records)
    if (r.key == key) return r;
  throw std::runtime_error("no record " + key);
}

// The keys of the updates in their order, removals as "-key".
std::vector<std::string> keys(Data::Updates const& updates) {
  std::vector<std::string> out;
  for (auto const& u : updates)
    std::visit(
        [&](auto const& r) {
          // Which branch applies is decided at compile time for each type in the variant, so one
          // lambda serves removals and all kinds of records.
          if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Data::Removal>)
            out.push_back("-" + r.key);
          else
            out.push_back(r.key);
        },
        u);
  return out;
}

// Matches the type as well as the key, so a removal with the same key is passed over. The
// reference is good for as long as the updates are.
template <class T>
T const& record(Data::Updates const& updates, std::string const& key) {
  for (auto const& u : updates)
    if (auto const* r = std::get_if<T>(&u); r && r->key == key) return *r;
  throw std::runtime_error("no update " + key);
}

class InventoryStateTest : public ::testing::Test {
 protected:
  // Loading the fixture is followed by inventory(), which turns on the noting of changes. The
  // tests therefore see from takeChanges() what they change themselves.
  void SetUp() override {
    for (auto& o : fixture().objects) state.apply(std::move(o));
    inventory = state.inventory();
  }
  InventoryState state;
  Data::Inventory inventory;
};

TEST_F(InventoryStateTest, AHostRecordGathersItsNetworkAndItsDatacenter) {
  Data::Host const& h = only(inventory.hosts, "host-21");
  // The number at the end of the reference "host-21".
  EXPECT_EQ(h.hostId, 21);
  EXPECT_EQ(h.hostName, "esx1.lab");
  EXPECT_EQ(h.parentRef, "domain-c7");
  // The host names its cluster, and the datacenter is found by climbing from there.
  EXPECT_EQ(h.dcRef, "datacenter-2");
  EXPECT_EQ(h.serviceTag, "7XK9Q42");
  EXPECT_EQ(h.vendor, "Dell Inc.");
  EXPECT_EQ(h.cpuDescription, "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz");
  // The switch's key and the host's key are joined without a separator, which keeps equal switch
  // names on two hosts apart.
  EXPECT_EQ(h.vswitches, (Data::TextMap{{"key-vim.host.VirtualSwitch-vSwitch0host-21", "vSwitch0"}}));
  // The count of the host's physical NICs, checked again by the size below.
  EXPECT_EQ(h.pnicId, 2);

  ASSERT_EQ(h.pnics.size(), 2u);
  Data::Pnic const& standard = h.pnics[0];
  EXPECT_EQ(standard.key, "vmnic0");
  // The same text as in vswitches above, so a NIC can be matched to its switch within the record.
  EXPECT_EQ(standard.switchId, "key-vim.host.VirtualSwitch-vSwitch0host-21");
  EXPECT_EQ(standard.mtu, 1500);
  EXPECT_EQ(standard.speed, Interface::EthSpeed::speed10Gbps);
  EXPECT_EQ(standard.duplex, Interface::EthDuplex::full);
  EXPECT_EQ(standard.linkStatus, Interface::LinkStatus::up);
  // Vendor and model: those of the host's PCI device with the NIC's PCI id.
  EXPECT_EQ(standard.vendor, "Intel(R)");
  EXPECT_EQ(standard.model, "Ethernet Controller X550");
  Data::Pnic const& uplink = h.pnics[1];
  EXPECT_EQ(uplink.pnicId, 1);
  // On a distributed switch the id is the switch's uuid with no host key added, as one such switch
  // spans hosts.
  EXPECT_EQ(uplink.switchId, "50 2a 8e 1c");
  EXPECT_EQ(uplink.dvsName, "DSwitch");
  // The backing gives the port key for the NIC's device, and that key then leads to the uplink's
  // name.
  EXPECT_EQ(uplink.uplinkPortKey, "16");
  EXPECT_EQ(uplink.uplinkName, "uplink1");
  EXPECT_EQ(uplink.mtu, 9000);
  EXPECT_EQ(uplink.linkStatus, Interface::LinkStatus::down);  // no link speed: no link
  EXPECT_EQ(uplink.vendor, "");                               // no PCI id

  ASSERT_EQ(h.vnics.size(), 2u);
  // This NIC is on a standard switch, so its port group is a name; the next one is on a
  // distributed port and has a key.
  EXPECT_EQ(h.vnics[0].portGroup, "Management Network");
  EXPECT_EQ(h.vnics[0].ipAddrWithMask.stringValue(), "192.0.2.11/24");
  EXPECT_EQ(h.vnics[0].vnicType, PeerType::vmkernelNic);
  EXPECT_EQ(h.vnics[1].portGroup, "dvportgroup-13");
  EXPECT_EQ(h.vnics[1].portKey, "17");
  EXPECT_EQ(h.vnics[1].dvsName, "DSwitch");
  // A prefix of 23 does not end on a whole octet, so this checks that the mask is counted by bits.
  EXPECT_EQ(h.vnics[1].ipAddrWithMask.stringValue(), "198.51.100.7/23");
  EXPECT_EQ(h.vnics[1].mtu, 9000);
}

TEST_F(InventoryStateTest, PortGroupsShowTheirVlans) {
  struct Case {
    std::string key;
    Data::PortGroup const& pg;
    Orb::S32 vlanId;
    std::string access;
    bool trunk;
    std::string allowed;
    Orb::S32 start, end;
  };
  // The cases below hold references to port groups in this host and in the inventory, both of
  // which the fixture keeps alive for the whole test.
  auto const& host = only(inventory.hosts, "host-21");
  // A plain VLAN gives the same number as start and end. VLAN 4095 on a standard port group is a
  // trunk of 1-4094. Of several ranges, start and end show the first, while the text lists them
  // all: 1-100 and 200-300 give 1, 100 and "1-100,200-300".
  Case const cases[] = {
      {"VM Network", only(host.portGroups, "key-vim.host.PortGroup-VM Network"), 100, "100", false, "", 100, 100},
      {"Trunk", only(host.portGroups, "key-vim.host.PortGroup-Trunk"), 4095, "", true, "1-4094", 1, 4094},
      {"dvportgroup-11", only(inventory.portGroups, "dvportgroup-11"), 0, "", true, "1-100,200-300", 1, 100},
      {"dvportgroup-13", only(inventory.portGroups, "dvportgroup-13"), 10, "10", false, "", 10, 10},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.pg.vlanId, c.vlanId) << c.key;
    EXPECT_EQ(c.pg.accessVlanId, c.access) << c.key;
    EXPECT_EQ(c.pg.trunk, c.trunk) << c.key;
    EXPECT_EQ(c.pg.trunkAllowedVlans, c.allowed) << c.key;
    EXPECT_EQ(c.pg.sVlanId, c.start) << c.key;
    EXPECT_EQ(c.pg.eVlanId, c.end) << c.key;
  }
  // A standard port group names its switch by the key the host gives it, a distributed one by the
  // switch's reference.
  EXPECT_EQ(cases[0].pg.switchRef, "key-vim.host.VirtualSwitch-vSwitch0");
  EXPECT_EQ(cases[2].pg.switchRef, "dvs-9");
  EXPECT_EQ(cases[2].pg.pgName, "DSwitch-DVUplinks");
}

TEST_F(InventoryStateTest, AVmRecordNamesItsHostAndSwitches) {
  Data::Vm const& vm = only(inventory.vms, "vm-57");
  EXPECT_EQ(vm.vmName, "web-01");
  EXPECT_EQ(vm.hostRef, "host-21");
  EXPECT_EQ(vm.hostName, "esx1.lab");
  EXPECT_TRUE(vm.powerState);
  // The fixture's VM has no fault tolerance, so the status is the record's default.
  EXPECT_EQ(vm.ftStatus, FTStatus::notConfigured);
  ASSERT_EQ(vm.vnics.size(), 2u);
  // The card's numeric key 4000 becomes text in the record.
  EXPECT_EQ(vm.vnics[0].key, "4000");
  EXPECT_EQ(vm.vnics[0].macAddress, "00:50:56:01:02:03");
  EXPECT_EQ(vm.vnics[0].portGroup, "dvportgroup-13");
  EXPECT_EQ(vm.vnics[0].portKey, "5");
  EXPECT_EQ(vm.vnics[0].switchId, "50 2a 8e 1c");
  EXPECT_EQ(vm.vnics[0].dvsName, "DSwitch");
  EXPECT_TRUE(vm.vnics[0].active);
  EXPECT_EQ(vm.vnics[1].label, "Network adapter 2");
  // This card is on a standard port group, so its network is known by name.
  EXPECT_EQ(vm.vnics[1].portGroup, "VM Network");
  EXPECT_FALSE(vm.vnics[1].active);

  // The datacenter lists the cluster through which its hosts name it; the VM that left is not there.
  EXPECT_EQ(only(inventory.datacenters, "datacenter-2").computeResources, std::vector<std::string>{"domain-c7"});
  // The switch is found by its reference; its uuid is what the NICs above name as switchId.
  EXPECT_EQ(only(inventory.dvses, "dvs-9").uuId, "50 2a 8e 1c");
  EXPECT_THROW(only(inventory.vms, "vm-66"), std::runtime_error);
}

// What an event for vCenter is posted on: a held object by its type and name, nothing for other keys.
TEST_F(InventoryStateTest, AKeyNamesTheObjectItHolds) {
  struct Case {
    std::string key;
    std::string type;
    std::string name;
  };
  // The switch is expected with the type the server reported for it, not the base type. The last
  // two rows are keys for which no named object is found.
  Case const cases[] = {{"host-21", "HostSystem", "esx1.lab"},
                        {"vm-57", "VirtualMachine", "web-01"},
                        {"dvs-9", "VmwareDistributedVirtualSwitch", only(inventory.dvses, "dvs-9").dvsName},
                        {"xxx", "", ""},
                        {"group-h9", "", ""}};
  for (Case const& c : cases) {
    auto const o = state.managedObject(c.key);
    EXPECT_EQ(o.ref.type, c.type) << c.key;
    // On a miss the reference's value has to be empty too; giving the asked key back would look
    // like an object.
    EXPECT_EQ(o.ref.value, c.type.empty() ? "" : c.key) << c.key;
    EXPECT_EQ(o.name, c.name) << c.key;
  }
}

TEST_F(InventoryStateTest, AChangeBringsTheWholeRecordsOfWhatShowsIt) {
  EXPECT_TRUE(state.takeChanges().empty());  // the full retrieval is not a change

  // No other record shows a VM's power state, so one record is expected.
  state.apply(modify("VirtualMachine", "vm-57", Property::vmPowerState, std::string("poweredOff")));
  auto updates = state.takeChanges();
  ASSERT_EQ(keys(updates), std::vector<std::string>{"vm-57"});
  Data::Vm const& off = record<Data::Vm>(updates, "vm-57");
  EXPECT_FALSE(off.powerState);
  EXPECT_EQ(off.vnics.size(), 2u);  // the whole record
  EXPECT_EQ(off.hostName, "esx1.lab");

  state.apply(modify("HostSystem", "host-21", Property::name, std::string("esx1.lab.example")));
  updates = state.takeChanges();
  // The renamed host comes before the VM on it, so whoever reads the updates in order knows the
  // host first.
  EXPECT_EQ(keys(updates), (std::vector<std::string>{"host-21", "vm-57"}));
  EXPECT_EQ(record<Data::Vm>(updates, "vm-57").hostName, "esx1.lab.example");

  state.apply(modify("VmwareDistributedVirtualSwitch", "dvs-9", Property::name, std::string("DSwitch2")));
  updates = state.takeChanges();
  // Both hosts come along because a switch's change marks every host, whether it uses the switch
  // or not. Within one kind the keys are in sorted order.
  EXPECT_EQ(keys(updates), (std::vector<std::string>{"dvs-9", "host-21", "host-30", "vm-57"}));
  EXPECT_EQ(record<Data::Vm>(updates, "vm-57").vnics[0].dvsName, "DSwitch2");
  EXPECT_EQ(record<Data::Host>(updates, "host-21").vnics[1].dvsName, "DSwitch2");

  // A folder put between the host folder and the cluster: the host keeps its datacenter.
  state.apply({UpdateKind::enter,
               {"Folder", "group-h9"},
               {{"parent", Property::parent, ChangeOp::assign, MoRef{"Folder", "folder-4"}}}});
  // The way up is now domain-c7, group-h9, folder-4. The climb has to pass one more folder to
  // reach the datacenter.
  state.apply(modify("ClusterComputeResource", "domain-c7", Property::parent, MoRef{"Folder", "group-h9"}));
  updates = state.takeChanges();
  // The folder and the cluster are not in the list, as they have no records; what shows them is.
  EXPECT_EQ(keys(updates), (std::vector<std::string>{"datacenter-2", "host-21", "host-30"}));
  EXPECT_EQ(record<Data::Host>(updates, "host-21").dcRef, "datacenter-2");
  EXPECT_EQ(record<Data::Datacenter>(updates, "datacenter-2").computeResources, std::vector<std::string>{"domain-c7"});

  // Removals come first; an object that goes takes no record along.
  state.apply({UpdateKind::enter, {"VirtualMachine", "vm-90"}, {}});
  state.apply({UpdateKind::leave, {"VirtualMachine", "vm-57"}, {}});
  state.apply({UpdateKind::leave, {"DistributedVirtualPortgroup", "dvportgroup-13"}, {}});
  updates = state.takeChanges();
  // The VM's removal precedes the port group's although their keys sort the other way. vm-90 has
  // no properties yet and still gets a record.
  EXPECT_EQ(keys(updates), (std::vector<std::string>{"-vm-57", "-dvportgroup-13", "vm-90"}));
  // std::get throws when the update is not a removal, so this checks the type along with the kind.
  EXPECT_EQ(std::get<Data::Removal>(updates[0]).kind, Data::Kind::vm);
  EXPECT_EQ(std::get<Data::Removal>(updates[1]).kind, Data::Kind::portGroup);
  EXPECT_EQ(state.vms(), 2u);  // vm-60 (a modify of the fixture) and vm-90
}

// A card reconfigured in vCenter is placed again: its configuration number counts on for another
// backing, MAC or connection, and stays for anything else.
TEST_F(InventoryStateTest, AReconfiguredCardGetsANewConfigId) {
  // The card's key, port and switch stay fixed. The rows thus describe one and the same card,
  // differing in what is passed in.
  auto card = [](std::string mac, std::string portgroup, bool connected, std::string label) {
    VirtualEthernetCard c;
    c.key = 4000;
    c.macAddress = std::move(mac);
    c.deviceInfo.label = std::move(label);
    c.connectable.connected = connected;
    c.backing.xsiType = "VirtualEthernetCardDistributedVirtualPortBackingInfo";
    c.backing.port.portgroupKey = std::move(portgroup);
    c.backing.port.portKey = "5";
    c.backing.port.switchUuid = "50 2a 8e 1c";
    return c;
  };
  struct Case {
    char const* change;
    VirtualEthernetCard card;
    std::uint32_t configId;
  };
  // Each row is compared with the state the row before left, so the order matters: the numbers run
  // 1, 1, 2, 3, 4, 4. The label alone and an identical card leave the number as it is.
  Case const cases[] = {
      {"first seen", card("00:50:56:01:02:03", "dvportgroup-13", true, "a"), 1},
      {"label only", card("00:50:56:01:02:03", "dvportgroup-13", true, "b"), 1},
      {"port group", card("00:50:56:01:02:03", "dvportgroup-14", true, "b"), 2},
      {"mac", card("00:50:56:01:02:04", "dvportgroup-14", true, "b"), 3},
      {"disconnected", card("00:50:56:01:02:04", "dvportgroup-14", false, "b"), 4},
      {"unchanged", card("00:50:56:01:02:04", "dvportgroup-14", false, "b"), 4},
  };
  // The VM enters without cards, so the first row finds nothing to compare with and starts at 1.
  state.apply({UpdateKind::enter, {"VirtualMachine", "vm-91"}, {}});
  for (auto const& c : cases) {
    state.apply(modify("VirtualMachine", "vm-91", Property::vmEthernetCards, std::vector<VirtualEthernetCard>{c.card}));
    auto const updates = state.takeChanges();
    // An update brings a record even when its values are the same as before, so the "unchanged"
    // row has one to look at.
    EXPECT_EQ(record<Data::Vm>(updates, "vm-91").vnics.at(0).configId, c.configId) << c.change;
  }
}

}  // namespace
}  // namespace VmwareVI::Soap

namespace VmwareVI::Soap {
namespace {

// Without a destination the event's destHost stays unset.
VmMoveEvent moveEvent(std::string type, std::int64_t key, std::string vm, std::string host, std::string destHost = "") {
  VmMoveEvent e;
  e.xsiType = std::move(type);
  e.key = key;
  e.vm.vm = {"VirtualMachine", std::move(vm)};
  e.host.host = {"HostSystem", std::move(host)};
  if (!destHost.empty()) e.destHost.host = {"HostSystem", std::move(destHost)};
  return e;
}

// The state holds no object for the collector and goes by the type alone, so the reference used
// here has no effect.
ObjectUpdate eventPage(std::vector<VmMoveEvent> events) {
  return modify("EventHistoryCollector", "session[1]c1", Property::eventPage, std::move(events));
}

// What vm-57's record shows of its move.
struct MoveFields {
  std::string hostRef;
  std::string hostName;
  std::string vmotionDst;
  bool inVmotion = false;
  bool vmotionFailed = false;
  // Compares all five fields at once; the operator below lets a failed check print them in
  // readable form.
  friend bool operator==(MoveFields const&, MoveFields const&) = default;
  friend std::ostream& operator<<(std::ostream& os, MoveFields const& m) {
    return os << m.hostRef << "/" << m.hostName << " dst " << m.vmotionDst << " in " << m.inVmotion << " failed "
              << m.vmotionFailed;
  }
};

MoveFields moveFields(Data::Vm const& vm) {
  return {vm.hostRef, vm.hostName, vm.vmotionDst, vm.inVmotion, vm.vmotionFailed};
}

// The fields stand in the order of MoveFields: host, its name, destination, under way, failed. The
// destination is set just while a move is under way.
MoveFields const kOnEsx1{"host-21", "esx1.lab", "", false, false};
MoveFields const kMovingToEsx2{"host-21", "esx1.lab", "host-30", true, false};
MoveFields const kOnEsx2{"host-30", "esx2.lab", "", false, false};
MoveFields const kFailed{"host-21", "esx1.lab", "", false, true};

// vm-57 runs on host-21 (esx1.lab); each event is of its move to host-30 (esx2.lab). Events name the
// VM's host of the moment: the source while the move is under way or failed, the new one once landed.
TEST_F(InventoryStateTest, EachMoveEventShowsInTheVmsRecord) {
  struct Case {
    std::string type;
    std::string host;
    MoveFields fields;
  };
  Case const cases[] = {
      {"VmBeingHotMigratedEvent", "host-21", kMovingToEsx2},
      {"VmBeingMigratedEvent", "host-21", kMovingToEsx2},
      {"VmBeingRelocatedEvent", "host-21", kMovingToEsx2},
      {"VmMigratedEvent", "host-30", kOnEsx2},
      {"VmRelocatedEvent", "host-30", kOnEsx2},
      {"DrsVmMigratedEvent", "host-30", kOnEsx2},
      {"VmFailedMigrateEvent", "host-21", kFailed},
      {"VmRelocateFailedEvent", "host-21", kFailed},
  };
  EXPECT_EQ(moveFields(only(inventory.vms, "vm-57")), kOnEsx1);
  for (auto const& c : cases) {
    // Each type gets a new state. On a shared one the key 100 would count as seen after the first
    // row, and the later events would be skipped.
    InventoryState fresh;
    for (auto& o : fixture().objects) fresh.apply(std::move(o));
    // The records are not needed here, but without this call no changes are noted and
    // takeChanges() would be empty.
    fresh.inventory();
    fresh.apply(eventPage({moveEvent(c.type, 100, "vm-57", c.host, "host-30")}));
    auto const updates = fresh.takeChanges();
    // Host records do not list their VMs, so a move brings the VM's record alone.
    ASSERT_EQ(keys(updates), std::vector<std::string>{"vm-57"}) << c.type;
    EXPECT_EQ(moveFields(record<Data::Vm>(updates, "vm-57")), c.fields) << c.type;
  }
}

// The page shows the latest events, unordered, again and again: each event is applied once, oldest first.
TEST_F(InventoryStateTest, AMoveStartsAndLandsEachEventOnce) {
  auto const start = moveEvent("VmBeingHotMigratedEvent", 100, "vm-57", "host-21", "host-30");
  auto const landed = moveEvent("VmMigratedEvent", 103, "vm-57", "host-30");
  struct Step {
    char const* what;
    std::vector<VmMoveEvent> page;
    bool changed;
    MoveFields fields;
  };
  // The steps share one state, so each starts from the last key seen. After 100, the page with 103
  // and 100 applies 103 alone, and repeating both changes nothing. Then 107 is new beside the old
  // 103. The page with 110 and 109 is sorted so that the failure comes last, and 112 starts a new
  // move.
  Step const steps[] = {
      {"start", {start}, true, kMovingToEsx2},
      {"the same page again", {start}, false, kMovingToEsx2},
      {"landed, listed first", {landed, start}, true, kOnEsx2},
      {"both again", {start, landed}, false, kOnEsx2},
      {"failed again to host-21",
       {moveEvent("VmFailedMigrateEvent", 107, "vm-57", "host-30", "host-21"), landed},
       true,
       MoveFields{"host-30", "esx2.lab", "", false, true}},
      {"a start and its failure in one page",
       {moveEvent("VmFailedMigrateEvent", 110, "vm-57", "host-30", "host-21"),
        moveEvent("VmBeingMigratedEvent", 109, "vm-57", "host-30", "host-21")},
       true,
       MoveFields{"host-30", "esx2.lab", "", false, true}},
      {"a later start clears the failure",
       {moveEvent("VmBeingMigratedEvent", 112, "vm-57", "host-30", "host-21")},
       true,
       MoveFields{"host-30", "esx2.lab", "host-21", true, false}},
  };
  // Steps that bring no update are compared with this last record, which shows that the move's
  // fields have not changed.
  Data::Vm last = only(inventory.vms, "vm-57");
  for (auto const& s : steps) {
    state.apply(eventPage(s.page));
    auto const updates = state.takeChanges();
    // Checks that a repeated page brings no record at all, not just one with equal fields.
    EXPECT_EQ(!updates.empty(), s.changed) << s.what;
    if (!updates.empty()) last = record<Data::Vm>(updates, "vm-57");
    EXPECT_EQ(moveFields(last), s.fields) << s.what;
  }
}

// A landing shown again after the VM went elsewhere does not move it back.
TEST_F(InventoryStateTest, AnEventAppliedOnceIsNotAppliedAgainLater) {
  auto const landed = moveEvent("VmMigratedEvent", 103, "vm-57", "host-30");
  state.apply(eventPage({landed}));
  // The updates are a temporary that lives until the end of this statement; moveFields() copies
  // what is compared.
  EXPECT_EQ(moveFields(record<Data::Vm>(state.takeChanges(), "vm-57")), kOnEsx2);
  // The VM returns to host-21 by a plain property change, without an event, so the last event key
  // remains 103.
  state.apply(modify("VirtualMachine", "vm-57", Property::vmHost, MoRef{"HostSystem", "host-21"}));
  // 103 is skipped as seen. 104 is new but not an event of a move, so the host it names must not
  // replace the VM's host.
  state.apply(eventPage({landed, moveEvent("VmPoweredOnEvent", 104, "vm-57", "host-30")}));
  EXPECT_EQ(moveFields(record<Data::Vm>(state.takeChanges(), "vm-57")), kOnEsx1);
}

// The recorded page: vm-57 landed on host-30, vm-60's move failed; the other VMs are not held.
TEST_F(InventoryStateTest, ARecordedPageEndsEachMoveAsItsLastEventSays) {
  // The recorded page is applied on top of the inventory loaded by SetUp(), so the events find
  // vm-57 and vm-60.
  for (auto& o : fixture("eventpage.xml").objects) state.apply(std::move(o));
  auto const updates = state.takeChanges();
  // Events of VMs that are not held leave no trace in the updates.
  EXPECT_EQ(keys(updates), (std::vector<std::string>{"vm-57", "vm-60"}));
  EXPECT_EQ(moveFields(record<Data::Vm>(updates, "vm-57")), kOnEsx2);
  Data::Vm const& failed = record<Data::Vm>(updates, "vm-60");
  // A failed move has to set one flag and clear the other, or the VM would seem to be still
  // moving.
  EXPECT_TRUE(failed.vmotionFailed);
  EXPECT_FALSE(failed.inVmotion);
}

// Keys grow across VMs: an older event listed after a newer one of another VM is not lost.
TEST_F(InventoryStateTest, EventsOfSeveralVmsInOnePageAllApply) {
  // The newer event stands first on purpose. Taken in this order, 105 would become the last key
  // seen and 104 would be dropped; sorting the page prevents that.
  state.apply(eventPage({moveEvent("VmBeingMigratedEvent", 105, "vm-60", "host-21", "host-30"),
                         moveEvent("VmBeingHotMigratedEvent", 104, "vm-57", "host-21", "host-30")}));
  auto const updates = state.takeChanges();
  // The records come in the order of the VMs' keys, not of their events.
  EXPECT_EQ(keys(updates), (std::vector<std::string>{"vm-57", "vm-60"}));
  EXPECT_EQ(record<Data::Vm>(updates, "vm-60").vmotionDst, "host-30");
  EXPECT_EQ(moveFields(record<Data::Vm>(updates, "vm-57")), kMovingToEsx2);
}

TEST_F(InventoryStateTest, AnEventOfAVmNotHeldIsIgnored) {
  state.apply(eventPage({moveEvent("VmBeingHotMigratedEvent", 100, "vm-999", "host-21", "host-30")}));
  EXPECT_TRUE(state.takeChanges().empty());
  // Looking up the event's VM must not create one, so the count stays the same.
  EXPECT_EQ(state.vms(), 2u);
  // Its key counts as seen: the VM appearing later does not get the old move.
  state.apply({UpdateKind::enter, {"VirtualMachine", "vm-999"}, {}});
  // The key 100 is not above the last one seen, so the event is passed over although its VM is
  // held now.
  state.apply(eventPage({moveEvent("VmBeingHotMigratedEvent", 100, "vm-999", "host-21", "host-30")}));
  // The record is there because the VM entered, not because of the event.
  EXPECT_FALSE(record<Data::Vm>(state.takeChanges(), "vm-999").inVmotion);
}

// In the full retrieval the page may come before the VMs it names: it is applied once all are read.
TEST(InventoryStateRetrievalTest, APageReadBeforeItsVmsStillShows) {
  // Uses a state of its own instead of the fixture class, whose SetUp() would have loaded the VMs
  // before the page.
  InventoryState state;
  // At this point vm-57 is unknown. Were the event applied at once, it would be used up without
  // effect.
  state.apply(eventPage({moveEvent("VmBeingHotMigratedEvent", 100, "vm-57", "host-21", "host-30")}));
  for (auto& o : fixture().objects) state.apply(std::move(o));
  // inventory() applies the waiting page before it makes the records, so the first retrieval shows
  // the move.
  EXPECT_EQ(moveFields(only(state.inventory().vms, "vm-57")), kMovingToEsx2);
  // The move was part of the full retrieval, so it must not come again as a change.
  EXPECT_TRUE(state.takeChanges().empty());
}

}  // namespace
}  // namespace VmwareVI::Soap
