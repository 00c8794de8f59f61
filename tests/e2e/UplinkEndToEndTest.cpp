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

}  // namespace
}  // namespace EndToEnd
