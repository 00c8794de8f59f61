// The "show guestwatch vxlan" commands through the client, on the example switch with the simulated
// vCenter and vShield manager: both pages once the inventory and the vShield model are read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

constexpr double kSynchronised = 75.0;  // the update connection reads the inventory on its second poll

struct VxlanEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  std::string show(std::string const& command) const {
    std::vector<std::string> words{"--socket", (daemon.dir() / "cli.sock").string(), "--timeout", "5"};
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
    std::ostringstream out;
    Client::runGuestWatch(words, out, out);
    return out.str();
  }
};

TEST_F(VxlanEndToEndTest, BothPagesShowTheExampleSegments) {
  daemon.start();
  std::string const vm =
      "Vxlan Segment        VTEP IP              VLAN    VMs                              \n"
      "web-tier             10.20.30.11/24       120     --                            \n"
      "web-tier             10.20.30.12/24       120     --                            \n"
      "web-tier             10.20.30.13/24       120     tenant-01                     \n"
      "db-tier              10.20.30.11/24       120     --                            \n"
      "db-tier              10.20.30.12/24       120     --                            \n"
      "db-tier              10.20.30.13/24       120     tenant-01                     \n";
  ASSERT_TRUE(daemon.waitFor([&] { return show("show guestwatch vxlan vm") == vm; }, kSynchronised))
      << show("show guestwatch vxlan vm") << daemon.log();

  std::string const pool =
      "Name:          tz-lab\n"
      "Description:   Lab transport zone\n"
      "Segments:      web-tier, db-tier\n"
      "\n"
      "Vxlan Segment        Cluster              Host                               VTEP IP              DVS           "
      "       VLAN    MTU  \n"
      "web-tier             cluster-a            esx-01.lab                         10.20.30.11/24       dvs-lab       "
      "       120     1600 \n"
      "web-tier             cluster-a            esx-02.lab                         10.20.30.12/24       dvs-lab       "
      "       120     1600 \n"
      "web-tier             cluster-a            esx-03.lab                         10.20.30.13/24       dvs-lab       "
      "       120     1600 \n"
      "db-tier              cluster-a            esx-01.lab                         10.20.30.11/24       dvs-lab       "
      "       120     1600 \n"
      "db-tier              cluster-a            esx-02.lab                         10.20.30.12/24       dvs-lab       "
      "       120     1600 \n"
      "db-tier              cluster-a            esx-03.lab                         10.20.30.13/24       dvs-lab       "
      "       120     1600 \n";
  EXPECT_EQ(show("show guestwatch vxlan segment pool tz-lab"), pool);
  EXPECT_EQ(show("show guestwatch vxlan segment pool tz-other"), "guestwatch: nothing to show\n");
  EXPECT_EQ(show("show guestwatch vxlan vms"), "guestwatch: nothing to show\n");
  daemon.stop();
}

}  // namespace
}  // namespace EndToEnd
