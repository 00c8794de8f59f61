// guestwatchd on the example: once vCenter has answered the host query, each interface cabled to an ESX
// uplink shows that host, uplink and virtual switch; a renamed host is followed and a removed one cleared.
#include <gtest/gtest.h>
#include <jansson.h>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/e2e/UplinkRows.h"

namespace EndToEnd {
namespace {

struct UplinkEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // The example's timeline, replaced by a rename and a removal once the first correlation is due.
  void SetUp() override {
    daemon.timelineIs(R"({"at": 130, "rename": {"host": "esx-02.lab", "to": "esx-02b.lab"}},
                         {"at": 150, "removeHost": "esx-03.lab"})");
    daemon.start();
  }

  std::string field(char const* intf, char const* name) const {
    Json const s = parse(daemon.dump("guestwatch/status/session/1"));
    return textOf(EndToEnd::field(s, {"intfStatus", intf, name}));
  }
  std::string mismatch(std::vector<Uplink> const& rows) const { return uplinkMismatch(daemon, rows); }
};

TEST_F(UplinkEndToEndTest, CabledInterfacesShowTheirHostsAndFollowThem) {
  std::vector<Uplink> rows = kCabled;
  rows.push_back({"Ethernet7", "", "", "", "", ""});
  rows.push_back({"Port-Channel10", "", "", "", "", ""});
  ASSERT_TRUE(daemon.waitFor([&] { return mismatch(rows).empty(); }, kCorrelated)) << mismatch(rows);
  EXPECT_EQ(field("Ethernet1", "hostVendor"), "Dell Inc.");
  EXPECT_EQ(field("Ethernet1", "hostModel"), "PowerEdge R640");
  EXPECT_EQ(field("Ethernet1", "hostServiceTag"), "7XK2QM2");
  EXPECT_EQ(field("Ethernet5", "cpuDescription"), "Intel(R) Xeon(R) Silver 4114 CPU @ 2.20GHz");

  // esx-02 renamed; esx-03 removed: its members empty, keeping their port-channel.
  rows[2].hostName = rows[3].hostName = "esx-02b.lab";
  rows[4] = {"Ethernet5", "", "", "", "", "Port-Channel10"};
  rows[5] = {"Ethernet6", "", "", "", "", "Port-Channel10"};
  EXPECT_TRUE(daemon.waitFor([&] { return mismatch(rows).empty(); }, 120.0)) << mismatch(rows);
}

// A host cabled to this switch's Ethernet8 (vmnic0) and to another switch's port of the same name (vmnic2):
// the NIC to the other switch leaving the host leaves Ethernet8, its VM and its VLAN as they were. (A host
// change in between makes vCenter's record of vmnic0 the one the agent holds, as it is in the long run.)
TEST(DualHomedEndToEndTest, ANicLeavingEmptiesOnlyTheInterfaceTiedToIt) {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  daemon.timelineIs(R"({"at": 1, "addHost": {"cluster": "cluster-a", "host": {"name": "esx-04.lab",
      "standardSwitches": [{"name": "vSwitch0", "portGroups": [{"name": "VM Network", "vlan": 10}]}],
      "pnics": [{"device": "vmnic0", "mac": "00:25:b5:04:00:00", "switch": "vSwitch0",
                 "neighbour": {"protocols": ["lldp"], "bridgeMac": "02:00:00:00:00:01", "port": "Ethernet8"}},
                {"device": "vmnic2", "mac": "00:25:b5:04:00:02", "switch": "vSwitch0",
                 "neighbour": {"deviceId": "leaf2", "port": "Ethernet8"}}]}}},
    {"at": 1, "addVm": {"name": "app-04", "host": "esx-04.lab",
                        "nics": [{"mac": "00:50:56:aa:04:01", "portGroup": "VM Network"}]}},
    {"at": 150, "setVlan": {"portGroup": "VM Network", "host": "esx-04.lab", "vlan": 10}},
    {"at": 180, "removePnic": {"host": "esx-04.lab", "pnic": "vmnic2"}})");
  daemon.start();
  // What Ethernet8 publishes: its host and uplink, the VM behind it, its allowed VLANs.
  auto const ethernet8 = [&] {
    Json const s = daemon.status();
    Json const allowed = parse(daemon.dump("bridging/input/dynvlan/allowedvlan"));
    return textOf(field(s, {"intfStatus", "Ethernet8", "hostName"})) + " " +
           textOf(field(s, {"intfStatus", "Ethernet8", "pnicKey"})) + " " +
           textOf(field(s, {"intfStatus", "Ethernet8", "portGroupSegment", "key-vim.host.PortGroup-VM Network",
                            "vmEntry", "00:50:56:aa:04:01", "vmName"})) +
           " vlans " + textOf(field(allowed, {"guestwatch-1", "vlans", "Ethernet8"}));
  };
  std::string const tied = "esx-04.lab vmnic0 app-04 vlans 10";
  ASSERT_TRUE(daemon.waitFor([&] { return ethernet8() == tied; }, kCorrelated)) << ethernet8() << "\n" << daemon.log();
  auto const hasVmnic2 = [&] {
    return field(parse(daemon.dump("agents/1")), {"vi", "esxHost", "host-4", "pnic", "vmnic2"}) != nullptr;
  };
  ASSERT_TRUE(hasVmnic2());
  ASSERT_TRUE(daemon.waitFor([&] { return !hasVmnic2(); }, 150.0)) << daemon.dump("agents/1");
  EXPECT_EQ(ethernet8(), tied);
  // Nor does the next host query change it.
  EXPECT_FALSE(daemon.waitFor([&] { return ethernet8() != tied; }, 35.0)) << ethernet8();
}

// Ethernet1's link goes down (its clean-up counted down by the next four connected host queries), then a
// port-channel of three members is enabled: its members' three immediate queries count Ethernet1 down by
// three, not six, and Ethernet1 keeps its host until the query after next. At real time's pace, so that no
// periodic query falls between the two reloads.
TEST(PortChannelEndToEndTest, APortChannelEnabledLaterQueriesOncePerMember) {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  daemon.timeScaleIs(1.0);
  daemon.start();
  auto const ethernet1 = [&] {
    Json const agent = parse(daemon.dump("agents/1"));
    json_t const* map = field(agent, {"vi", "intfToEsxMap", "Ethernet1"});
    return textOf(field(daemon.status(), {"intfStatus", "Ethernet1", "hostName"})) + " count " +
           std::to_string(json_integer_value(json_object_get(map, "cleanupAfter"))) +
           (json_is_true(json_object_get(map, "cleanupIntfStatus")) ? " flagged" : "");
  };
  ASSERT_TRUE(daemon.waitFor([&] { return ethernet1() == "esx-01.lab count 0"; }, kCorrelated)) << ethernet1();
  std::string config = readFile(daemon.config());
  auto const change = [&](std::string const& from, std::string const& to) {
    auto const at = config.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    config.replace(at, from.size(), to);
  };
  change(R"({"name": "Ethernet1"})", R"({"name": "Ethernet1", "linkUp": false})");
  daemon.configIs(config);
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return ethernet1() == "esx-01.lab count 4 flagged"; }, 10.0)) << ethernet1();
  change(R"("portChannels": ["Port-Channel10"])", R"("portChannels": ["Port-Channel10", "Port-Channel20"])");
  change(R"({"name": "Ethernet8"})", R"({"name": "Ethernet8"}, {"name": "Ethernet11"}, {"name": "Ethernet12"},
      {"name": "Ethernet13"})");
  change(R"({"name": "Port-Channel10", "members": ["Ethernet5", "Ethernet6"]})",
         R"({"name": "Port-Channel10", "members": ["Ethernet5", "Ethernet6"]},
            {"name": "Port-Channel20", "members": ["Ethernet11", "Ethernet12", "Ethernet13"]})");
  daemon.configIs(config);
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return field(daemon.status(), {"intfStatus", "Port-Channel20"}) != nullptr;
      },
      10.0))
      << daemon.log();
  EXPECT_EQ(ethernet1(), "esx-01.lab count 1 flagged");
}

}  // namespace
}  // namespace EndToEnd
