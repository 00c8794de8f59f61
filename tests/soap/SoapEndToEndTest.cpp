// guestwatchd with an https session on the vCenter simulator, certificate verified with a CA file, the
// switch cabled to the simulator's hosts as its neighbour data say: the session connects, the agent
// initializes and reads the inventory.
#include <gtest/gtest.h>
#include <jansson.h>

#include "platform/vmwarevi/soap/TestVcsim.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/soap/VcsimSwitch.h"

namespace {

using namespace EndToEnd;
using VmwareVI::Soap::SoapTest::TestCertificate;
using VmwareVI::Soap::SoapTest::Vcsim;

TEST(SoapEndToEndTest, AnHttpsSessionOnTheSimulatorConnectsAndInitializes) {
  if (VmwareVI::Soap::SoapTest::vcsimPath().empty() || ::access("/usr/bin/openssl", X_OK) != 0)
    GTEST_SKIP() << "vcsim (or openssl) not found: build it into " GW_VCSIM_DIR " with vcsim's build.sh";
  TestCertificate certificate;
  Vcsim sim(vcsimSwitchArgs(certificate.vcsimArgs()));
  DaemonProcess daemon("soap");
  daemon.configIs(vcsimConfiguration(sim.url(), certificate.certificate()));
  daemon.start();

  auto const status = [&] { return parse(daemon.dump("guestwatch/status/session/1")); };
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        Json const s = status();
        return json_integer_value(field(s, {"vCenterSessionStatus", "sessionState"})) == 2 &&
               json_is_true(field(s, {"sessSmInitialized"}));
      },
      30.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  Json const s = status();
  EXPECT_EQ(json_string_value(field(s, {"prevUrl"})), sim.url());

  // The update connection reads the inventory on its second poll, 30 s after it opened.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, 75.0))
      << daemon.log();
  Json const agent = parse(daemon.dump("agents/1"));
  EXPECT_EQ(json_object_size(field(agent, {"vi", "esxHost"})), 4u);
  EXPECT_EQ(json_object_size(field(agent, {"vi", "dvs"})), 1u);
  EXPECT_GT(json_object_size(field(agent, {"vi", "vm"})), 0u);
  // The port groups are published: the distributed one, the switch's uplink group and the hosts' standard ones.
  auto const published = [&](std::string const& pgName, std::string const& accessVlanId) {
    return portGroupPublished(status(), pgName, accessVlanId);
  };
  for (char const* pgName : {"DC0_DVPG0", "DVS0-DVUplinks", "VM Network", "Management Network"})
    EXPECT_TRUE(daemon.waitFor([&] { return published(pgName, ""); }, 30.0))
        << pgName << daemon.dump("guestwatch/status/session/1");
  Json const mirrored = status();
  EXPECT_TRUE(json_object_get(field(mirrored, {"portGroup"}), "key-vim.host.PortGroup-VM Network"));
  EXPECT_TRUE(json_object_get(field(mirrored, {"portGroup"}), "key-vim.host.PortGroup-Management Network"));
  sim.control({"dvpg.add", "DVS0", "gw-added", "123"},
              VmwareVI::Soap::SoapTest::escaped(kVcsimUser) + ":" + VmwareVI::Soap::SoapTest::escaped(kVcsimPassword));
  // A new object reaches the inventory with the next update check, which may wait out its 50 s first.
  EXPECT_TRUE(daemon.waitFor([&] { return published("gw-added", "123"); }, 120.0))
      << daemon.dump("guestwatch/status/session/1");

  // Certificate verification stayed on: nothing in the log says otherwise.
  EXPECT_EQ(daemon.log().find("not verified"), std::string::npos);
  daemon.stop();
  sim.stop();
}

}  // namespace
