/*
 * Checks how WaitForUpdatesEx answers are decoded into an UpdateSet. The XML comes from a data
 * file or is built inside a test, passes through readAnswer, and is then compared with plain
 * values. Tests reach a decoded value in three steps: the object by its reference, the change by
 * its path, the variant by the expected C++ type; a miss at one of these steps throws, which gtest
 * reports as a failure of that test. The expected values mirror the contents of the XML data
 * files, so the two have to be edited together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/vmwarevi/soap/VimAnswer.h"

namespace VmwareVI::Soap {
namespace {

// A file that cannot be opened gives an empty string, not an error here, so a wrong directory or
// name shows up only when the text is parsed or searched.
std::string testFile(std::string const& name) {
  std::ifstream in(std::string(GW_SOAP_TESTDATA) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A failure is recorded with EXPECT, as ASSERT cannot be used in a function that returns a value.
// The test therefore goes on with whatever was decoded up to then, and later errors in the same
// test may only be a consequence of this one.
UpdateSet parseUpdates(std::string const& body) {
  UpdateSet updates;
  auto const failure = readAnswer(AnswerBody(body), "WaitForUpdatesEx", updates);
  EXPECT_FALSE(failure) << (failure ? describe(*failure) : "");
  return updates;
}

// Returns the first change with this path, as a reference into the object, so the object has to
// outlive the result. A missing path throws, since there is no change to return.
PropertyChange const& change(ObjectUpdate const& object, std::string const& path) {
  for (auto const& c : object.changeSet) {
    if (c.path == path) return c;
  }
  throw std::runtime_error("no change " + path);
}

// std::get throws when the variant holds another type, monostate included. Each call thus also
// checks that the path was decoded to the type the test names, before its content is compared.
template <class T>
T const& value(ObjectUpdate const& object, std::string const& path) {
  return std::get<T>(change(object, path).value);
}

// gtest builds a new fixture for each test, so updateset.xml is parsed again every time and no
// test can disturb another. References handed out by object() point into `updates` and stay valid
// until the test ends.
class UpdateSetTest : public ::testing::Test {
 protected:
  UpdateSet const updates = parseUpdates(testFile("updateset.xml"));
  // Compares the reference's value only, not its type; this is enough because the ids in the data
  // file are distinct.
  ObjectUpdate const& object(std::string const& ref) const {
    for (auto const& o : updates.objects) {
      if (o.obj.value == ref) return o;
    }
    throw std::runtime_error("no object " + ref);
  }
};

TEST_F(UpdateSetTest, ListsEveryObjectWithKindAndReference) {
  EXPECT_EQ(updates.version, "7");
  EXPECT_TRUE(updates.truncated);
  // Kind and reference are gathered into one list, so that a single comparison catches a missing,
  // surplus or misplaced object as well as a wrong kind, type or id.
  std::vector<std::pair<UpdateKind, MoRef>> seen;
  for (auto const& o : updates.objects) seen.emplace_back(o.kind, o.obj);
  std::vector<std::pair<UpdateKind, MoRef>> const expected = {
      {UpdateKind::enter, {"Datacenter", "datacenter-2"}},
      {UpdateKind::enter, {"ClusterComputeResource", "domain-c7"}},
      {UpdateKind::enter, {"HostSystem", "host-21"}},
      {UpdateKind::enter, {"VirtualMachine", "vm-57"}},
      {UpdateKind::enter, {"VmwareDistributedVirtualSwitch", "dvs-9"}},
      {UpdateKind::enter, {"DistributedVirtualPortgroup", "dvportgroup-11"}},
      {UpdateKind::enter, {"DistributedVirtualPortgroup", "dvportgroup-13"}},
      {UpdateKind::modify, {"VirtualMachine", "vm-60"}},
      {UpdateKind::leave, {"VirtualMachine", "vm-66"}},
      {UpdateKind::enter, {"HostSystem", "host-30"}},
  };
  EXPECT_EQ(seen, expected);
  // A leave only says that the object is gone; its reference is all there is to go by.
  EXPECT_TRUE(object("vm-66").changeSet.empty());
  // A property the server could not read comes in missingSet: no change, not a failure.
  EXPECT_EQ(object("host-30").changeSet.size(), 1u);
}

TEST_F(UpdateSetTest, DecodesNamesAndReferences) {
  EXPECT_EQ(value<std::string>(object("datacenter-2"), "name"), "DC0");
  EXPECT_EQ(value<MoRef>(object("datacenter-2"), "hostFolder"), (MoRef{"Folder", "folder-4"}));
  // An ampersand cannot stand bare in XML text, so this also checks that the escaped form comes
  // back as the plain character.
  EXPECT_EQ(value<std::string>(object("domain-c7"), "name"), "Cluster & Co");
  // Looks at the mapping from path to Property rather than at the value: both are kept in a
  // change, and the enum is what spares a consumer from comparing paths.
  EXPECT_EQ(change(object("domain-c7"), "parent").property, Property::parent);
  EXPECT_EQ(value<MoRef>(object("host-21"), "parent"), (MoRef{"ClusterComputeResource", "domain-c7"}));
  EXPECT_EQ(value<MoRef>(object("host-21"), "configManager.networkSystem"),
            (MoRef{"HostNetworkSystem", "networkSystem-21"}));
  EXPECT_EQ(value<std::string>(object("dvs-9"), "uuid"), "50 2a 8e 1c");
  EXPECT_EQ(value<MoRef>(object("dvportgroup-11"), "config.distributedVirtualSwitch").value, "dvs-9");
}

TEST_F(UpdateSetTest, DecodesHostNetwork) {
  auto const& host = object("host-21");
  auto const& pnics = value<std::vector<PhysicalNic>>(host, "config.network.pnic");
  // ASSERT rather than EXPECT wherever elements are indexed or optionals are dereferenced
  // afterwards: going on with a short list or an unset optional would be undefined behaviour.
  ASSERT_EQ(pnics.size(), 2u);
  EXPECT_EQ(pnics[0].key, "key-vim.host.PhysicalNic-vmnic0");
  EXPECT_EQ(pnics[0].device, "vmnic0");
  EXPECT_EQ(pnics[0].mac, "02:00:00:01:00:00");
  EXPECT_EQ(pnics[0].driver, "ixgben");
  ASSERT_TRUE(pnics[0].linkSpeed);
  EXPECT_EQ(pnics[0].linkSpeed->speedMb, 10000);  // not validLinkSpecification's
  EXPECT_TRUE(pnics[0].linkSpeed->duplex);
  ASSERT_TRUE(pnics[0].spec.linkSpeed);
  EXPECT_FALSE(pnics[1].linkSpeed);  // link down
  // The two unset speeds mean different things: the one above says that there is no link now, this
  // one that the NIC is configured to negotiate its speed.
  EXPECT_FALSE(pnics[1].spec.linkSpeed);

  auto const& vnics = value<std::vector<HostVirtualNic>>(host, "config.network.vnic");
  ASSERT_EQ(vnics.size(), 2u);
  EXPECT_EQ(vnics[0].device, "vmk0");
  EXPECT_EQ(vnics[0].portgroup, "Management Network");
  EXPECT_EQ(vnics[0].spec.ip.ipAddress, "192.0.2.11");
  EXPECT_EQ(vnics[0].spec.ip.subnetMask, "255.255.255.0");
  EXPECT_EQ(vnics[0].spec.mac, "00:50:56:aa:00:01");
  EXPECT_FALSE(vnics[0].spec.distributedVirtualPort);
  // The second VMkernel NIC sits on a distributed port, so it has no standard port group name; the
  // switch, port group and port keys below tell where it is attached.
  EXPECT_EQ(vnics[1].portgroup, "");
  EXPECT_TRUE(vnics[1].spec.ip.dhcp);
  EXPECT_EQ(vnics[1].spec.mtu, 9000);
  ASSERT_TRUE(vnics[1].spec.distributedVirtualPort);
  EXPECT_EQ(vnics[1].spec.distributedVirtualPort->switchUuid, "50 2a 8e 1c");
  EXPECT_EQ(vnics[1].spec.distributedVirtualPort->portgroupKey, "dvportgroup-13");
  EXPECT_EQ(vnics[1].spec.distributedVirtualPort->portKey, "17");

  auto const& vswitches = value<std::vector<HostVirtualSwitch>>(host, "config.network.vswitch");
  ASSERT_EQ(vswitches.size(), 1u);
  EXPECT_EQ(vswitches[0].name, "vSwitch0");
  EXPECT_EQ(vswitches[0].mtu, 1500);
  // These are the keys of the port groups and NICs, not their names: to get from a switch to "VM
  // Network" one has to look up the port group whose key is "key-vim.host.PortGroup-VM Network".
  EXPECT_EQ(vswitches[0].portgroup, (std::vector<std::string>{"key-vim.host.PortGroup-VM Network",
                                                              "key-vim.host.PortGroup-Management Network"}));
  EXPECT_EQ(vswitches[0].pnic, std::vector<std::string>{"key-vim.host.PhysicalNic-vmnic0"});

  auto const& portgroups = value<std::vector<HostPortGroup>>(host, "config.network.portgroup");
  ASSERT_EQ(portgroups.size(), 2u);
  EXPECT_EQ(portgroups[0].spec.name, "VM Network");
  EXPECT_EQ(portgroups[0].spec.vlanId, 100);
  EXPECT_EQ(portgroups[0].spec.vswitchName, "vSwitch0");
  // A port group names its switch twice, by key here and by plain name in its spec; the key is the
  // one that matches HostVirtualSwitch::key.
  EXPECT_EQ(portgroups[0].vswitch, "key-vim.host.VirtualSwitch-vSwitch0");
  EXPECT_EQ(portgroups[1].spec.vlanId, 4095);

  auto const& proxies = value<std::vector<HostProxySwitch>>(host, "config.network.proxySwitch");
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(proxies[0].dvsName, "DSwitch");
  EXPECT_EQ(proxies[0].dvsUuid, "50 2a 8e 1c");
  EXPECT_EQ(proxies[0].mtu, 9000);
  EXPECT_EQ(proxies[0].pnic, std::vector<std::string>{"key-vim.host.PhysicalNic-vmnic1"});
  ASSERT_EQ(proxies[0].uplinkPort.size(), 2u);
  // The pair goes from port key to uplink name, so port "17" is "uplink2"; swapping the two would
  // still compile, both being strings.
  EXPECT_EQ(proxies[0].uplinkPort[1].key, "17");
  EXPECT_EQ(proxies[0].uplinkPort[1].value, "uplink2");
  EXPECT_EQ(proxies[0].spec.backing.xsiType, "DistributedVirtualSwitchHostMemberPnicBacking");
  ASSERT_EQ(proxies[0].spec.backing.pnicSpec.size(), 1u);
  // The backing names the NIC by device ("vmnic1"), whereas the `pnic` list above holds its key
  // ("key-vim.host.PhysicalNic-vmnic1"), so the two cannot be compared directly.
  EXPECT_EQ(proxies[0].spec.backing.pnicSpec[0].pnicDevice, "vmnic1");
  EXPECT_EQ(proxies[0].spec.backing.pnicSpec[0].uplinkPortKey, "16");
}

TEST_F(UpdateSetTest, DecodesHostHardware) {
  auto const& hardware = value<HostHardwareSummary>(object("host-21"), "summary.hardware");
  EXPECT_EQ(hardware.vendor, "Dell Inc.");
  EXPECT_EQ(hardware.model, "PowerEdge R640");
  EXPECT_EQ(hardware.cpuModel, "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz");
  // The counts are totals for the host, not per package: 32 cores on 2 packages are 16 each, and
  // 64 threads are 2 per core.
  EXPECT_EQ(hardware.numCpuPkgs, 2);
  EXPECT_EQ(hardware.numCpuCores, 32);
  EXPECT_EQ(hardware.numCpuThreads, 64);
  ASSERT_EQ(hardware.otherIdentifyingInfo.size(), 2u);
  // The leading space is part of the expected value: text is passed on untrimmed, and a consumer
  // that wants it clean has to trim it.
  EXPECT_EQ(hardware.otherIdentifyingInfo[0].identifierValue, " No Asset Tag");
  EXPECT_EQ(hardware.otherIdentifyingInfo[1].identifierType.key, "ServiceTag");
  EXPECT_EQ(hardware.otherIdentifyingInfo[1].identifierValue, "7XK9Q42");
}

TEST_F(UpdateSetTest, KeepsOnlyTheNetworkAdaptersOfAVm) {
  auto const& vm = object("vm-57");
  EXPECT_EQ(value<std::string>(vm, "name"), "web-01");
  EXPECT_EQ(value<MoRef>(vm, "runtime.host"), (MoRef{"HostSystem", "host-21"}));
  EXPECT_EQ(value<std::string>(vm, "runtime.powerState"), "poweredOn");
  // A property without a value still arrives as a change: the path is resolved to its Property,
  // and only the value is empty. A consumer can thus tell "unset" from "not mentioned".
  EXPECT_TRUE(std::holds_alternative<std::monostate>(change(vm, "runtime.faultToleranceState").value));
  EXPECT_EQ(change(vm, "runtime.faultToleranceState").property, Property::vmFaultToleranceState);

  auto const& cards = value<std::vector<VirtualEthernetCard>>(vm, "config.hardware.device");
  // The API lists every virtual device under this path, disks and controllers too; a count above
  // two would mean that something other than a network adapter got through.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].xsiType, "VirtualE1000");
  EXPECT_EQ(cards[0].key, 4000);
  EXPECT_EQ(cards[0].deviceInfo.label, "Network adapter 1");
  EXPECT_EQ(cards[0].macAddress, "00:50:56:01:02:03");
  EXPECT_TRUE(cards[0].connectable.connected);
  // The backing's xsiType tells which of its fields count: this card fills `port`, the next one
  // `deviceName` and `network`.
  EXPECT_EQ(cards[0].backing.xsiType, "VirtualEthernetCardDistributedVirtualPortBackingInfo");
  EXPECT_EQ(cards[0].backing.port.switchUuid, "50 2a 8e 1c");
  EXPECT_EQ(cards[0].backing.port.portgroupKey, "dvportgroup-13");
  EXPECT_EQ(cards[0].backing.port.portKey, "5");
  EXPECT_EQ(cards[1].xsiType, "VirtualVmxnet3");
  EXPECT_EQ(cards[1].backing.xsiType, "VirtualEthernetCardNetworkBackingInfo");
  EXPECT_EQ(cards[1].backing.deviceName, "VM Network");
  EXPECT_EQ(cards[1].backing.network, (MoRef{"Network", "network-7"}));
  EXPECT_FALSE(cards[1].connectable.connected);
  EXPECT_EQ(cards[1].addressType, "manual");
}

TEST_F(UpdateSetTest, DecodesVlanIdAndTrunkRanges) {
  auto const& trunk = value<DvsVlanSpec>(object("dvportgroup-11"), "config.defaultPortConfig.vlan");
  EXPECT_EQ(trunk.kind, DvsVlanSpec::Kind::trunk);
  // Two separate ranges, 1 to 100 and 200 to 300, have to stay apart and in order; merging them
  // would let in the VLANs 101 to 199.
  ASSERT_EQ(trunk.trunkRanges.size(), 2u);
  EXPECT_EQ(trunk.trunkRanges[0].start, 1);
  EXPECT_EQ(trunk.trunkRanges[0].end, 100);
  EXPECT_EQ(trunk.trunkRanges[1].start, 200);
  EXPECT_EQ(trunk.trunkRanges[1].end, 300);
  auto const& access = value<DvsVlanSpec>(object("dvportgroup-13"), "config.defaultPortConfig.vlan");
  EXPECT_EQ(access.kind, DvsVlanSpec::Kind::vlanId);
  EXPECT_EQ(access.vlanId, 10);
  // An access port group leaves the trunk fields at their defaults, so `kind` has to be read
  // before any of the numbers.
  EXPECT_TRUE(access.trunkRanges.empty());
}

TEST_F(UpdateSetTest, ModifyCarriesOpsAndLeavesUnknownPathsUndecoded) {
  auto const& vm = object("vm-60");
  ASSERT_EQ(vm.changeSet.size(), 3u);
  EXPECT_EQ(vm.changeSet[0].property, Property::vmPowerState);
  EXPECT_EQ(std::get<std::string>(vm.changeSet[0].value), "poweredOff");
  // The path is kept even though the property is unknown, so the change can still be identified
  // while its value is skipped.
  EXPECT_EQ(vm.changeSet[1].path, "summary.quickStats");
  EXPECT_EQ(vm.changeSet[1].property, Property::unknown);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(vm.changeSet[1].value));
  // A removal names the property but carries no value. A consumer has to look at the op or the
  // empty variant before calling std::get for the adapters, which would throw here.
  EXPECT_EQ(vm.changeSet[2].op, ChangeOp::indirectRemove);
  EXPECT_EQ(vm.changeSet[2].property, Property::vmEthernetCards);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(vm.changeSet[2].value));
}

// The event collector's page as vCenter reports it: unordered, each event with the VM and its hosts.
TEST(EventPageTest, DecodesEachEventsTypeKeyVmAndHosts) {
  auto const updates = parseUpdates(testFile("eventpage.xml"));
  ASSERT_EQ(updates.objects.size(), 1u);
  auto const& collector = updates.objects[0];
  EXPECT_EQ(collector.obj.type, "EventHistoryCollector");
  auto const& events = value<std::vector<VmMoveEvent>>(collector, "latestPage");
  // `destHost` is empty for the moves that have landed: such an event names the new host in
  // `host`, while a move under way or failed has the old host there and the target in `destHost`.
  struct Expected {
    std::string type;
    std::int64_t key;
    std::string vm, host, destHost;
  };
  // One row for each type listed in VmMoves.cpp, in the order of the page. Key 1207 stands before
  // 1204, which shows that the decoder does not sort: a landed event may precede the start of the
  // same move, and the keys give the real order.
  Expected const expected[] = {
      {"VmMigratedEvent", 1207, "vm-57", "host-30", ""},
      {"VmBeingHotMigratedEvent", 1204, "vm-57", "host-21", "host-30"},
      {"VmBeingMigratedEvent", 1210, "vm-60", "host-21", "host-30"},
      {"VmFailedMigrateEvent", 1213, "vm-60", "host-21", "host-30"},
      {"VmBeingRelocatedEvent", 1216, "vm-61", "host-21", "host-30"},
      {"VmRelocateFailedEvent", 1219, "vm-61", "host-21", "host-30"},
      {"VmRelocatedEvent", 1222, "vm-62", "host-30", ""},
      {"DrsVmMigratedEvent", 1225, "vm-63", "host-30", ""},
  };
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    auto const& e = events[i];
    auto const& x = expected[i];
    EXPECT_EQ(e.xsiType, x.type) << i;
    EXPECT_EQ(e.key, x.key) << x.type;
    EXPECT_EQ(e.vm.vm, (MoRef{"VirtualMachine", x.vm})) << x.type;
    EXPECT_EQ(e.host.host, (MoRef{"HostSystem", x.host})) << x.type;
    // Only the id is compared, because an absent destination is an entirely empty MoRef, whose
    // type is not "HostSystem" either.
    EXPECT_EQ(e.destHost.host.value, x.destHost) << x.type;
  }
}

// xsi:type is found by its namespace, whatever prefix binds it (the simulator uses "XMLSchema-instance");
// a "xsi" prefix bound to another namespace is not the schema-instance type.
TEST(UpdateTypedValueTest, ResolvesTheXsiNamespaceNotThePrefix) {
  struct Case {
    std::string declaration;
    std::string prefix;
    DvsVlanSpec::Kind kind;
  };
  std::string const xsi = kXsiNamespace;
  Case const cases[] = {
      {"xmlns:xsi=\"" + xsi + "\"", "xsi", DvsVlanSpec::Kind::vlanId},
      {"xmlns:XMLSchema-instance=\"" + xsi + "\"", "XMLSchema-instance", DvsVlanSpec::Kind::vlanId},
      {"xmlns:q1=\"" + xsi + "\"", "q1", DvsVlanSpec::Kind::vlanId},
      {"xmlns:xsi=\"urn:not-the-schema-instance\"", "xsi", DvsVlanSpec::Kind::none},
  };
  // Only the namespace declaration and the attribute's prefix differ between the cases; the rest
  // of the envelope is the same, so a different result can come from nothing but how xsi:type was
  // found.
  for (auto const& c : cases) {
    std::string const body =
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
        "<WaitForUpdatesExResponse xmlns=\"urn:vim25\"><returnval><version>2</version><filterSet><objectSet>"
        "<kind>modify</kind><obj type=\"DistributedVirtualPortgroup\">dvportgroup-13</obj><changeSet>"
        "<name>config.defaultPortConfig.vlan</name><op>assign</op><val " +
        c.declaration + " " + c.prefix +
        ":type=\"VmwareDistributedVirtualSwitchVlanIdSpec\"><vlanId>42</vlanId></val>"
        "</changeSet></objectSet></filterSet></returnval></WaitForUpdatesExResponse></e:Body></e:Envelope>";
    auto const updates = parseUpdates(body);
    ASSERT_EQ(updates.objects.size(), 1u) << c.prefix;
    // Even when the type is not recognised the value is a DvsVlanSpec, of kind `none`, and not
    // monostate; otherwise std::get would throw in the last case.
    auto const& vlan = std::get<DvsVlanSpec>(updates.objects[0].changeSet.at(0).value);
    EXPECT_EQ(vlan.kind, c.kind) << c.declaration;
    // In the last case the vlanId element holds 42 as in the others, yet the field stays 0:
    // without a known type the content is not taken over.
    EXPECT_EQ(vlan.vlanId, c.kind == DvsVlanSpec::Kind::vlanId ? 42 : 0) << c.declaration;
  }
}

// A wait that runs out without changes is answered without a returnval. The UpdateSet passed in
// has to stay as it was, so that the caller can wait again with the same version. The test calls
// readAnswer itself because parseUpdates starts from a fresh UpdateSet, where a wiped version
// could not be noticed.
TEST(UpdateTypedValueTest, AnEmptyAnswerHasNoObjects) {
  UpdateSet updates;
  updates.version = "5";
  auto const failure = readAnswer(
      AnswerBody("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
                 "<WaitForUpdatesExResponse "
                 "xmlns=\"urn:vim25\"></WaitForUpdatesExResponse></soapenv:Body></soapenv:Envelope>"),
      "WaitForUpdatesEx", updates);
  EXPECT_FALSE(failure);
  EXPECT_EQ(updates.version, "5");
  EXPECT_TRUE(updates.objects.empty());
}

}  // namespace
}  // namespace VmwareVI::Soap
