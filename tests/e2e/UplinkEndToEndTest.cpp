// guestwatchd on the example: once vCenter has answered the host query, each interface cabled to an ESX
// uplink shows that host, uplink and virtual switch; a renamed host is followed and a removed one cleared.
#include <gtest/gtest.h>
#include <jansson.h>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

struct Uplink {
  char const* intf;
  char const* hostRef;
  char const* hostName;
  char const* switchName;
  char const* uplinkName;
  char const* lagName;
};

// Ethernet2 and Ethernet4 hear the switch by its name over CDP: only the host query's map ties them.
Uplink const kCabled[] = {
    {"Ethernet1", "host-1", "esx-01.lab", "vSwitch0", "vmnic0", ""},
    {"Ethernet2", "host-1", "esx-01.lab", "dvs-lab", "uplink1", ""},
    {"Ethernet3", "host-2", "esx-02.lab", "vSwitch0", "vmnic0", ""},
    {"Ethernet4", "host-2", "esx-02.lab", "dvs-lab", "uplink1", ""},
    {"Ethernet5", "host-3", "esx-03.lab", "dvs-lab", "uplink1", "Port-Channel10"},
    {"Ethernet6", "host-3", "esx-03.lab", "dvs-lab", "uplink2", "Port-Channel10"},
};

struct UplinkEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // The example's timeline, replaced by a rename and a removal once the first correlation is due.
  void SetUp() override {
    daemon.scenarioEdit(R"("timeline": \[[^\]]*\])",
                        R"("timeline": [{"at": 130, "rename": {"host": "esx-02.lab", "to": "esx-02b.lab"}},
                                        {"at": 150, "removeHost": "esx-03.lab"}])");
    daemon.start();
  }

  std::string field(char const* intf, char const* name) const {
    Json const s = parse(daemon.dump("guestwatch/status/session/1"));
    return textOf(EndToEnd::field(s, {"intfStatus", intf, name}));
  }
  // The differences from the expected rows; empty when all match.
  std::string mismatch(std::vector<Uplink> const& rows) const {
    std::string diff;
    for (auto const& r : rows) {
      auto const check = [&](char const* name, char const* want) {
        if (field(r.intf, name) != want) diff += std::string(r.intf) + "." + name + "=" + field(r.intf, name) + "; ";
      };
      check("hostRef", r.hostRef);
      check("hostName", r.hostName);
      check("switchName", r.switchName);
      check("uplinkName", r.uplinkName);
      check("lagName", r.lagName);
      check("datacenter", *r.hostRef ? "DC-Lab" : "");
    }
    return diff;
  }
};

TEST_F(UplinkEndToEndTest, CabledInterfacesShowTheirHostsAndFollowThem) {
  std::vector<Uplink> rows(std::begin(kCabled), std::end(kCabled));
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

}  // namespace
}  // namespace EndToEnd
