// Reading scenario files: refusals with their place, records as vCenter reports them, the timeline.
#include <gtest/gtest.h>

#include <string>

#include "platform/vmwarevi/sim/Scenario.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Sim::TestScenarioFile;

// One datacenter, one host with a standard and a distributed uplink, one VM; `extra` goes at the end.
std::string scenario(std::string const& hostExtra = "", std::string const& extra = "") {
  // `hostExtra` lands inside the object of esx-1 and `extra` inside the top-level object, both
  // right after a member, so a non-empty one must begin with a comma. The tests rely on the order
  // of entries here: dv-web, dv-trunk and vtep become dvportgroup-1, -2 and -3. The line breaks
  // count too, since the duplicate-key case expects an exact line and column of this text.
  return R"({
    "vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs", "portGroups": [
        {"name": "dv-web", "vlan": 100}, {"name": "dv-trunk", "trunk": "300-310, 320"},
        {"name": "vtep", "vlan": 120, "vtep": true}]}],
      "clusters": [{"name": "c1", "vxlanSwitch": "dvs", "hosts": [{"name": "esx-1",
        "standardSwitches": [{"name": "vSwitch0", "portGroups": [{"name": "VM Network", "vlan": 10},
                                                                 {"name": "All", "vlan": 4095}]}],
        "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:01", "switch": "vSwitch0",
                   "neighbour": {"deviceId": "leaf1", "bridgeMac": "02:00:00:00:00:01", "port": "Ethernet1"}},
                  {"device": "vmnic1", "mac": "00:25:b5:00:00:02", "dvs": "dvs", "speed": 25000}],
        "vmkernelNics": [{"device": "vmk1", "mac": "00:50:56:60:00:01", "ip": "10.0.0.1/24", "portGroup": "vtep"}])" +
         hostExtra + R"(}]}]}, {"name": "DC2", "clusters": [{"name": "c2", "hosts": [{"name": "esx-2"}]}]}],
    "vms": [{"name": "web-1", "host": "esx-1", "nics": [{"mac": "00:50:56:00:00:01", "portGroup": "dv-web"},
                                                      {"mac": "00:50:56:00:00:02", "portGroup": "VM Network"}]}])" +
         extra + "}";
}

// A vShield manager with one segment, "web" on dv-web.
std::string const kVshield = R"(, "vshield": {"username": "a", "password": "b",
    "networkScopes": [{"name": "tz"}], "segments": [{"name": "web", "vni": 5001, "scope": "tz",
                                                     "portGroups": ["dv-web"]}]})";

// Loads `text` as a scenario file and returns the refusal's message without the leading file name,
// so that expectations need not know the path. Exceptions of another type pass through and fail
// the calling test.
std::string refusal(std::string const& text) {
  // Declared outside the try block because the handler still needs its path to check and cut the
  // message.
  TestScenarioFile file(text);
  try {
    Sim::loadScenario(file.path());
  } catch (Sim::ScenarioError const& e) {
    std::string const message = e.what();
    // Searching backwards from position 0 can match at the very start or not at all, so this is a
    // test for the prefix. It is a non-fatal check because the fatal ones cannot be used in a
    // function that returns a value.
    EXPECT_EQ(message.rfind(file.path() + ": ", 0), 0u) << message;
    // The 2 skips the colon and blank after the path: "lab.json: vms[2].host: ..." becomes
    // "vms[2].host: ...".
    return message.substr(file.path().size() + 2);
  }
  // Reached when the load succeeds. The failure is recorded and the empty result then differs from
  // the expected message too, while the caller's loop goes on with its next case.
  ADD_FAILURE() << "accepted: " << text;
  return "";
}

// Past the first three, the texts are the valid base scenario with something wrong added, so the
// refusal can be traced to that addition. Messages are compared whole: rewording one in the reader
// or the builder means changing it here.
TEST(Scenario, MalformedFilesAreRefusedWithTheirPlaceAndReason) {
  struct Case {
    std::string text;
    char const* message;
  };
  // Opens the timeline array but leaves it open; a case appends its events and the closing
  // bracket. The leading comma is there because the text is passed as `extra`.
  std::string const timelineStart = R"(, "timeline": [)";
  // The index in "timeline[0]" is the event's position in the file, not its turn in time. In the
  // case with powerOn at 5 and removeVm at 2, the removal plays first, so it is the powerOn,
  // listed first, that no longer finds web-1. The counter cases probe the limits: a JSON integer
  // ends at 9223372036854775807, larger counts are given as text, and 18446744073709551616 is one
  // more than 64 bits hold.
  Case const cases[] = {
      {"{\"vcenter\": ", "line 1, column 12: unexpected token near end of file"},
      {"[1]", "document: must be an object"},
      {R"({"datacenters": []})", "document: \"vcenter\" is missing"},
      {scenario(R"(, "nmae": "x")"), "datacenters[0].clusters[0].hosts[0]: unknown key \"nmae\""},
      {scenario("", R"(, "vms": [])"), "line 14, column 119: duplicate object key near '\"vms\"'"},
      {scenario(R"(, "serviceTag": 7)"), "datacenters[0].clusters[0].hosts[0].serviceTag: must be a string"},
      {scenario("", timelineStart + R"({"at": 1, "addVm": {"name": "w", "host": "esx-9"}}])"),
       "timeline[0].addVm.host: no host named \"esx-9\""},
      {scenario("", timelineStart + R"({"at": 1, "addVm": {"name": "web-1", "host": "esx-1"}}])"),
       "timeline[0].addVm.name: a VM named \"web-1\" already exists"},
      {scenario("", timelineStart + R"({"at": 1, "addVm": {"name": "w", "host": "esx-2",
        "nics": [{"mac": "00:50:56:00:00:09", "portGroup": "dv-web"}]}}])"),
       "timeline[0].addVm.nics[0].portGroup: no port group named \"dv-web\" on host esx-2 or in its datacenter"},
      {scenario("", timelineStart + R"({"at": 1, "addVm": {"name": "w", "host": "esx-1",
        "nics": [{"mac": "zz", "portGroup": "dv-web"}]}}])"),
       "timeline[0].addVm.nics[0].mac: \"zz\" is no MAC address"},
      {scenario("", timelineStart + R"({"at": 5, "powerOn": "web-1"}, {"at": 2, "removeVm": "web-1"}])"),
       "timeline[0].powerOn: no VM named \"web-1\""},
      {scenario("", timelineStart + R"({"at": 1, "migrate": {"vm": "web-1", "host": "esx-2"}}])"),
       "timeline[0].migrate.host: esx-2 has no port group \"VM Network\" for Network adapter 2"},
      {scenario("", timelineStart + R"({"at": -1, "powerOff": "web-1"}])"), "timeline[0].at: must not be negative"},
      {scenario("", timelineStart + R"({"at": 1, "powerOff": "web-1", "powerOn": "web-1"}])"),
       "timeline[0]: \"powerOn\" and \"powerOff\" exclude each other"},
      {scenario("", timelineStart + R"({"at": 1}])"),
       "timeline[0]: needs one of \"powerOn\", \"powerOff\", "
       "\"migrate\", \"addVm\", \"removeVm\", \"addHost\", "
       "\"removeHost\", \"moveNic\", \"setMac\", \"setVlan\", \"rename\", \"addPortGroup\", \"removePortGroup\", "
       "\"recable\", \"moveUplink\", \"removePnic\", \"unreachable\", \"setCounters\", \"setVmknic\", \"addSegment\", "
       "\"removeSegment\""},
      {scenario("", timelineStart + R"({"at": 1, "recable": {"host": "esx-1", "pnic": "vmnic9", "neighbour": null}}])"),
       "timeline[0].recable.pnic: the host has no NIC named \"vmnic9\""},
      {scenario("", timelineStart + R"({"at": 1, "moveUplink": {"host": "esx-1", "pnic": "vmnic0"}}])"),
       "timeline[0].moveUplink: needs \"switch\" or \"dvs\""},
      {scenario("", timelineStart + R"({"at": 1, "rename": {"vm": "web-1", "to": "web-1"}}])"),
       "timeline[0].rename.vm: a VM named \"web-1\" already exists"},
      {scenario("", timelineStart + R"({"at": 1, "rename": {"distributedSwitch": "dvs", "to": ""}}])"),
       "timeline[0].rename.to: must not be empty"},
      {scenario("", timelineStart + R"({"at": 1, "rename": {"portGroup": "Nfs", "host": "esx-1", "to": "x"}}])"),
       "timeline[0].rename.portGroup: esx-1 has no such port group"},
      {scenario("", timelineStart + R"({"at": 1, "removePortGroup": {"portGroup": "dv-web"}}])"),
       "timeline[0].removePortGroup.portGroup: in use by VM web-1"},
      {scenario("", timelineStart + R"({"at": 1, "addPortGroup": {"distributedSwitch": "dvs",
        "portGroup": {"name": "dv-web"}}}])"),
       "timeline[0].addPortGroup.portGroup.name: a distributed port group named \"dv-web\" already exists"},
      {scenario("", timelineStart + R"({"at": 1, "setVlan": {"portGroup": "dv-web", "trunk": "5-4095"}}])"),
       "timeline[0].setVlan.trunk: \"5-4095\" is no VLAN or VLAN range"},
      {scenario("", timelineStart + R"({"at": 1, "setVlan": {"portGroup": "dv-web", "trunk": "300,"}}])"),
       "timeline[0].setVlan.trunk: \"\" is no VLAN or VLAN range"},
      {scenario("", timelineStart + R"({"at": 1, "setVlan": {"portGroup": "dv-web", "vlan": 4095}}])"),
       "timeline[0].setVlan.vlan: must lie in 0..4094"},
      {scenario("", timelineStart + R"({"at": 1, "setCounters": {"vm": "web-1", "mac": "00:50:56:00:00:02",
        "counters": {}}}])"),
       "timeline[0].setCounters.counters: only a NIC on a distributed port group has port counters"},
      {scenario("", timelineStart + R"({"at": 1, "setCounters": {"vm": "web-1", "mac": "00:50:56:00:00:01",
        "counters": {"bytesIn": -1}}}])"),
       "timeline[0].setCounters.counters.bytesIn: must lie in 0..9223372036854775807"},
      {scenario("", timelineStart + R"({"at": 1, "setCounters": {"vm": "web-1", "mac": "00:50:56:00:00:01",
        "counters": {"bytesOut": "18446744073709551616"}}}])"),
       "timeline[0].setCounters.counters.bytesOut: \"18446744073709551616\" is no decimal count up to "
       "18446744073709551615"},
      {scenario("", timelineStart + R"({"at": 1, "setCounters": {"vm": "web-1", "mac": "00:50:56:00:00:01",
        "counters": {"packetsIn": [1, 2]}}}])"),
       "timeline[0].setCounters.counters.packetsIn: must list 3 counts: unicast, multicast, broadcast"},
      {scenario("", timelineStart + R"({"at": 1, "setCounters": {"vm": "web-1", "mac": "00:50:56:00:00:01",
        "counters": {"bytes": 1}}}])"),
       "timeline[0].setCounters.counters: unknown key \"bytes\""},
      {scenario("", R"(, "vshield": {"username": "a", "password": "b",
        "segments": [{"name": "s", "vni": 5001, "scope": "tz"}]})"),
       "vshield.segments[0].scope: no network scope named \"tz\""},
      {scenario("", timelineStart + R"({"at": 1, "addSegment": {"name": "s", "vni": 5001, "scope": "tz"}}])"),
       "timeline[0].addSegment: the scenario has no vShield manager"},
      {scenario("", kVshield + timelineStart + R"({"at": 1, "removeSegment": "db"}])"),
       "timeline[0].removeSegment: no segment named \"db\""},
      {scenario("",
                kVshield + timelineStart + R"({"at": 1, "addSegment": {"name": "web", "vni": 5002, "scope": "tz"}}])"),
       "timeline[0].addSegment.name: a segment named \"web\" exists"},
      {scenario("", timelineStart + R"({"at": 1, "setVmknic": {"host": "esx-1", "device": "vmk9"}}])"),
       "timeline[0].setVmknic.device: the host has no VMkernel NIC \"vmk9\""},
      {scenario("",
                timelineStart + R"({"at": 1, "setVmknic": {"host": "esx-1", "device": "vmk1", "ip": "10.0.0.1"}}])"),
       "timeline[0].setVmknic.ip: \"10.0.0.1\" is no address with mask length"},
  };
  // A mismatch does not stop the loop, so one run shows the outcome of all cases.
  for (auto const& c : cases) EXPECT_EQ(refusal(c.text), c.message);
}

TEST(Scenario, AMissingFileIsNamed) {
  try {
    // With no document to point into, the place in the message is "file".
    Sim::loadScenario("/nonexistent/inventory.json");
    // Reached when no exception is thrown; without it a load that wrongly succeeds would pass the
    // test.
    FAIL();
  } catch (Sim::ScenarioError const& e) {
    // Just the start is compared, which leaves the test independent of how the rest of the message
    // words the system's error.
    EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/inventory.json: file: unable to open", 0), 0u) << e.what();
  }
}

// Finds a record by its key in a list, or fails the test. The result refers into `records`, so the
// caller must keep that list alive while using it.
template <class T>
T const& only(std::vector<T> const& records, std::string const& key) {
  // A linear search; if a key occurred twice, the first record would be returned and the second go
  // unnoticed.
  for (auto const& r : records)
    if (r.key == key) return r;
  ADD_FAILURE() << "no record " << key;
  return records.front();
}

// Checks the references and derived fields that the builder fills in from the names in the file.
// The numbers in the references follow the order of the objects in the base scenario.
TEST(Scenario, RecordsAreWhatVcenterReports) {
  TestScenarioFile file(scenario());
  auto const s = Sim::loadScenario(file.path());
  // Kept in a variable because the host, port group and VM references below point into it.
  Data::Inventory const inv = s->initial.snapshot();
  // Fatal on a mismatch, since the next check indexes the list.
  ASSERT_EQ(inv.datacenters.size(), 2u);
  EXPECT_EQ(inv.datacenters[0].computeResources, std::vector<std::string>{"domain-c1"});

  Data::Host const& h = only(inv.hosts, "host-1");
  EXPECT_EQ(h.hostName, "esx-1");
  EXPECT_EQ(h.dcRef, "datacenter-1");
  EXPECT_EQ(h.parentRef, "domain-c1");
  // A standard switch's id is its reference followed by the host's.
  std::string const vs0 = "key-vim.host.VirtualSwitch-vSwitch0host-1";
  // Maps the switch's id to its display name. The NIC's `switchId` below must be the same id, or
  // the uplink could not be matched to its switch.
  EXPECT_EQ(h.vswitches, (Data::TextMap{{vs0, "vSwitch0"}}));
  Data::Pnic const& std0 = only(h.pnics, "vmnic0");
  EXPECT_EQ(std0.switchId, vs0);
  EXPECT_EQ(std0.dvsName, "");
  Data::Pnic const& dv1 = only(h.pnics, "vmnic1");
  // A NIC on a distributed switch carries the switch's uuid here, not its key, which is "dvs-1".
  EXPECT_EQ(dv1.switchId, "uuid-dvs-1");
  EXPECT_EQ(dv1.dvsName, "dvs");
  // The file names no uplink for vmnic1, so this is the name the builder supplies itself.
  EXPECT_EQ(dv1.uplinkName, "uplink1");
  EXPECT_EQ(dv1.speed, Interface::EthSpeed::speed25Gbps);

  Data::PortGroup const& vmNetwork = only(h.portGroups, "key-vim.host.PortGroup-VM Network");
  // Unlike the id in `vs0`, this reference to the switch has no host suffix.
  EXPECT_EQ(vmNetwork.switchRef, "key-vim.host.VirtualSwitch-vSwitch0");
  EXPECT_EQ(vmNetwork.accessVlanId, "10");
  Data::PortGroup const& all = only(h.portGroups, "key-vim.host.PortGroup-All");
  // VLAN 4095 on a standard switch means all VLANs, so the group is recorded as a trunk over
  // 1-4094 and not as an access port in VLAN 4095.
  EXPECT_TRUE(all.trunk);
  EXPECT_EQ(all.trunkAllowedVlans, "1-4094");

  Data::PortGroup const& trunk = only(inv.portGroups, "dvportgroup-2");
  EXPECT_TRUE(trunk.trunk);
  // The text stays as the file wrote it, blank included.
  EXPECT_EQ(trunk.trunkAllowedVlans, "300-310, 320");
  // The numeric pair holds the first range alone: of "300-310, 320" it gives 300 and 310, and VLAN
  // 320 appears only in the text.
  EXPECT_EQ(trunk.sVlanId, 300);
  EXPECT_EQ(trunk.eVlanId, 310);
  EXPECT_EQ(trunk.accessVlanId, "");
  // The "vtep" flag replaces the name in the file with one built from the switch key and the VLAN:
  // dvs-1 and 120.
  EXPECT_EQ(only(inv.portGroups, "dvportgroup-3").pgName, "vxw-vmknicPg-dvs-1-120");

  // A VMkernel NIC on the VTEP port group, and the VM on one distributed and one standard port group.
  Data::Vnic const& vmk = only(h.vnics, "vmk1");
  // The VMkernel NIC asks for "vtep", so the file's name still resolves although the group is
  // reported under another one.
  EXPECT_EQ(vmk.portGroup, "dvportgroup-3");
  EXPECT_EQ(vmk.ipAddrWithMask.stringValue(), "10.0.0.1/24");
  Data::Vm const& vm = only(inv.vms, "vm-1");
  ASSERT_EQ(vm.vnics.size(), 2u);
  EXPECT_EQ(vm.vnics[0].key, "4000");
  EXPECT_EQ(vm.vnics[0].portGroup, "dvportgroup-1");
  EXPECT_EQ(vm.vnics[0].switchId, "uuid-dvs-1");
  // The port number itself is of no interest, but a distributed port must have one: port counters
  // are recorded by switch and port key.
  EXPECT_FALSE(vm.vnics[0].portKey.empty());
  EXPECT_EQ(vm.vnics[1].label, "Network adapter 2");
  // A NIC on a standard port group refers to it by display name, where a distributed one is
  // referred to by key. Renaming a standard group therefore changes the VMs on it as well.
  EXPECT_EQ(vm.vnics[1].portGroup, "VM Network");
  // Standard port groups have no port keys, which is why setCounters refuses such a NIC.
  EXPECT_EQ(vm.vnics[1].portKey, "");

  // Both protocols by default: CDP names the device, LLDP the chassis.
  Data::PnicHint const& cable = s->cabling.at("host-1").at(0);
  EXPECT_EQ(cable.cdp.deviceId, "leaf1");
  EXPECT_EQ(cable.lldp.deviceId, "02:00:00:00:00:01");
  EXPECT_EQ(cable.lldp.portId, "Ethernet1");
  // vmnic1 has no "neighbour" in the file, yet it keeps an entry with empty ids, so the entries
  // line up with the host's NICs.
  EXPECT_EQ(s->cabling.at("host-1").at(1).cdp.deviceId, "");
}

// The events stand out of order in the file and must come out sorted by time. One event may give
// several changes, and an outage gives none.
TEST(Scenario, TheTimelineRecordsEachChangeAsTheStateOfItsObject) {
  // The VM's standard NIC moves to a distributed port group first: esx-2 has no "VM Network".
  TestScenarioFile file(scenario("", R"(, "timeline": [
      {"at": 5, "moveNic": {"vm": "web-1", "mac": "00-50-56-00-00-02", "portGroup": "dv-web"}},
      {"at": 30, "removeHost": "esx-1"},
      {"at": 10, "migrate": {"vm": "web-1", "host": "esx-2", "duration": 4, "fail": true}},
      {"at": 12, "powerOff": "web-1"},
      {"at": 20, "unreachable": 5},
      {"at": 25, "setMac": {"vm": "web-1", "mac": "00:50:56:00:00:02", "to": "00:50:56:00:00:0c"}}])"));
  auto const s = Sim::loadScenario(file.path());
  std::vector<std::string> seen;
  for (auto const& c : s->changes) {
    // The times used here are whole seconds, so the cast loses nothing and keeps the expected
    // strings short.
    std::string text = std::to_string(static_cast<int>(c.at)) + " ";
    if (auto const* vm = std::get_if<Data::Vm>(&c.update))
      text += vm->key + (vm->powerState ? " on" : " off") + (vm->inVmotion ? " moving to " + vm->vmotionDst : "") +
              (vm->vmotionFailed ? " failed" : "") + " nic1 " + vm->vnics[1].portGroup + "#" +
              std::to_string(vm->vnics[1].configId) +
              (vm->vnics[1].macAddress == "00:50:56:00:00:02" ? "" : " " + vm->vnics[1].macAddress);
    else if (auto const* r = std::get_if<Data::Removal>(&c.update))
      text += "removed " + r->key;
    seen.push_back(text);
  }
  // The migration at 10 lasts 4 seconds and so adds a change at 14, which keeps the power-off made
  // at 12. The number after # is the NIC's configuration id: it grows with the port group and the
  // MAC address, but not with power or migration. Removing the host removes its VM first, so no VM
  // is left on a missing host. The first event also shows that a MAC written with dashes finds the
  // NIC.
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "5 vm-1 on nic1 dvportgroup-1#2", "10 vm-1 on moving to host-2 nic1 dvportgroup-1#2",
                "12 vm-1 off moving to host-2 nic1 dvportgroup-1#2", "14 vm-1 off failed nic1 dvportgroup-1#2",
                "25 vm-1 off failed nic1 dvportgroup-1#3 00:50:56:00:00:0c", "30 removed vm-1", "30 removed host-1"}));
  ASSERT_EQ(s->outages.size(), 1u);
  EXPECT_EQ(s->outages[0].from, 20);
  // The event gives a duration and the record an end time: 20 + 5 = 25.
  EXPECT_EQ(s->outages[0].until, 25);
}

// Segment changes are kept as the manager's whole list from their time on; a vmknic change as its host.
TEST(Scenario, SegmentAndVmknicChangesAreRecorded) {
  // Both additions go into the top-level object, the manager before the timeline that changes its
  // segments.
  TestScenarioFile file(scenario("", kVshield + R"(, "timeline": [
      {"at": 20, "addSegment": {"name": "web", "vni": 5003, "scope": "tz", "portGroups": ["dv-web"]}},
      {"at": 10, "removeSegment": "web"},
      {"at": 15, "addSegment": {"name": "db", "vni": 5002, "scope": "tz", "portGroups": ["dv-trunk"]}},
      {"at": 30, "setVmknic": {"host": "esx-1", "device": "vmk1", "ip": "10.0.0.9/16"}},
      {"at": 31, "setVmknic": {"host": "esx-1", "device": "vmk1", "portGroup": "dv-web"}}])"));
  auto const s = Sim::loadScenario(file.path());
  std::vector<std::string> seen;
  for (auto const& c : s->segmentChanges) {
    std::string text = std::to_string(static_cast<int>(c.at));
    for (auto const& seg : c.segments)
      text += " " + seg.key + "=" + seg.displayName + "/" + std::to_string(seg.vni) + "/" + seg.dvsPortGroups.at(0);
    seen.push_back(text);
  }
  // The bare "10" is an empty list: the one segment was removed. The name "web" is free again
  // afterwards, but its old key is not: db takes virtualwire-2 and the new web virtualwire-3. The
  // list at 20 still contains db because each entry is complete, not a difference.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"10", "15 virtualwire-2=db/5002/dvportgroup-2",
                                      "20 virtualwire-2=db/5002/dvportgroup-2 virtualwire-3=web/5003/dvportgroup-1"}));
  // Segment changes are kept apart from inventory changes, so just the two setVmknic events count
  // here.
  ASSERT_EQ(s->changes.size(), 2u);
  auto const& first = std::get<Data::Host>(s->changes[0].update).vnics.at(0);
  auto const& second = std::get<Data::Host>(s->changes[1].update).vnics.at(0);
  EXPECT_EQ(first.ipAddrWithMask, *Lan::IpAddrWithMask::parse("10.0.0.9/16"));
  // The first event gives an address alone, so the port group stays as it was.
  EXPECT_EQ(first.portGroup, "dvportgroup-3");
  // The second event names a port group alone and keeps the address set at 30, which shows that
  // events build on the state left by earlier ones.
  EXPECT_EQ(second.ipAddrWithMask, *Lan::IpAddrWithMask::parse("10.0.0.9/16"));
  EXPECT_EQ(second.portGroup, "dvportgroup-1");
  // The ids are compared for order, not value: what matters is that a new configuration gets a
  // higher one.
  EXPECT_LT(first.configId, second.configId);
}

// References never change on a rename, but records that hold a copy of the name do, and these must
// be recorded as changes too.
TEST(Scenario, RenamesAndPortGroupChangesAreRecordedAsVcenterShowsThem) {
  // Later events use the names given by earlier ones, such as "esx-11" and "dvs-prod", so the name
  // lookups must follow the renames. The removal at 7 is allowed because no VM uses that group.
  TestScenarioFile file(scenario("", R"(, "timeline": [
      {"at": 1, "rename": {"distributedSwitch": "dvs", "to": "dvs-prod"}},
      {"at": 2, "rename": {"host": "esx-1", "to": "esx-11"}},
      {"at": 3, "rename": {"vm": "web-1", "to": "web-11"}},
      {"at": 4, "rename": {"portGroup": "VM Network", "host": "esx-11", "to": "VM Net"}},
      {"at": 5, "rename": {"portGroup": "dv-trunk", "to": "dv-trunk2"}},
      {"at": 6, "addPortGroup": {"distributedSwitch": "dvs-prod", "portGroup": {"name": "dv-new", "vlan": 7}}},
      {"at": 7, "removePortGroup": {"portGroup": "dv-trunk2"}},
      {"at": 8, "setVlan": {"portGroup": "dv-new", "vlan": 8}}])"));
  auto const s = Sim::loadScenario(file.path());
  std::vector<std::string> seen;
  for (auto const& c : s->changes) {
    std::string text = std::to_string(static_cast<int>(c.at)) + " ";
    if (auto const* d = std::get_if<Data::Dvs>(&c.update))
      text += d->key + " " + d->dvsName;
    else if (auto const* h = std::get_if<Data::Host>(&c.update))
      text += h->key + " " + h->hostName + " " + h->pnics[1].dvsName + " " + h->vnics[0].dvsName + " " +
              h->portGroups[0].key + "=" + h->portGroups[0].pgName;
    else if (auto const* vm = std::get_if<Data::Vm>(&c.update))
      text += vm->key + " " + vm->vmName + " on " + vm->hostName + " " + vm->vnics[0].dvsName + " " +
              vm->vnics[1].portGroup;
    else if (auto const* pg = std::get_if<Data::PortGroup>(&c.update))
      text += pg->key + " " + pg->pgName + " " + pg->switchRef + " " + pg->accessVlanId;
    else if (auto const* r = std::get_if<Data::Removal>(&c.update))
      text += "removed " + r->key;
    seen.push_back(text);
  }
  // The switch's name is copied into the host's NICs and the VM's, so the rename at 1 yields three
  // records; esx-2 has no NIC on the switch and yields none. At 4 the standard group keeps its old
  // key while its name changes, and the VM follows. At 5 one record is enough, as NICs hold a
  // distributed group's key; its line ends in a blank because a trunk has no access VLAN.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "1 dvs-1 dvs-prod",
                      "1 host-1 esx-1 dvs-prod dvs-prod key-vim.host.PortGroup-VM Network=VM Network",
                      "1 vm-1 web-1 on esx-1 dvs-prod VM Network",
                      "2 host-1 esx-11 dvs-prod dvs-prod key-vim.host.PortGroup-VM Network=VM Network",
                      "2 vm-1 web-1 on esx-11 dvs-prod VM Network",
                      "3 vm-1 web-11 on esx-11 dvs-prod VM Network",
                      "4 host-1 esx-11 dvs-prod dvs-prod key-vim.host.PortGroup-VM Network=VM Net",
                      "4 vm-1 web-11 on esx-11 dvs-prod VM Net",
                      "5 dvportgroup-2 dv-trunk2 dvs-1 ",
                      "6 dvportgroup-4 dv-new dvs-1 7",
                      "7 removed dvportgroup-2",
                      "8 dvportgroup-4 dv-new dvs-1 8",
                  }));
}

}  // namespace
