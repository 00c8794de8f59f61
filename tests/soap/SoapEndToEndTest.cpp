// guestwatchd with an https session on the vCenter simulator, certificate verified with a CA file, the
// switch cabled to the simulator's hosts as its neighbour data say: the session connects, the agent
// initializes and reads the inventory.
#include <gtest/gtest.h>
#include <jansson.h>

#include "platform/vmwarevi/soap/TestVcsim.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace {

using namespace EndToEnd;
using VmwareVI::Soap::SoapTest::TestCertificate;
using VmwareVI::Soap::SoapTest::Vcsim;

constexpr char kChassis[] = "02:00:00:00:00:01";
constexpr char kUser[] = "administrator@vsphere.local";
constexpr char kPassword[] = "Gw-e2e-pw&<1>";
// vcsim's default inventory has four hosts with up to four NICs each.
constexpr int kPorts = 16;

std::string quoted(std::string const& text) {
  Json const value(json_string(text.c_str()));
  char* q = json_dumps(value.get(), JSON_ENCODE_ANY);
  std::string out(q);
  free(q);
  return out;
}

// The switch: bridge MAC = the simulator's chassis id, interfaces Ethernet1/1..N as its port ids.
std::string configuration(std::string const& url, std::string const& caFile) {
  std::string interfaces, names;
  for (int i = 1; i <= kPorts; ++i) {
    std::string const name = "\"Ethernet1/" + std::to_string(i) + "\"";
    interfaces += std::string(i > 1 ? ", " : "") + "{\"name\": " + name + "}";
    names += std::string(i > 1 ? ", " : "") + name;
  }
  return R"({"switch": {"hostname": "leaf1", "domainName": "lab", "bridgeMac": ")" + std::string(kChassis) +
         R"(", "interfaces": [)" + interfaces + R"(], "cdp": {"interfaces": [)" + names +
         R"(]}, "vlans": [1]},
  "sessions": [{"slice": "1", "vcenter": {"url": )" +
         quoted(url) + R"(, "username": )" + quoted(kUser) + R"(, "password": )" + quoted(kPassword) +
         R"(, "caFile": )" + quoted(caFile) + R"(, "autoVlan": true, "allowedVlans": "1-4094"}}]})";
}

TEST(SoapEndToEndTest, AnHttpsSessionOnTheSimulatorConnectsAndInitializes) {
  if (VmwareVI::Soap::SoapTest::vcsimPath().empty() || ::access("/usr/bin/openssl", X_OK) != 0)
    GTEST_SKIP() << "vcsim (or openssl) not found: build it into " GW_VCSIM_DIR " with vcsim's build.sh";
  TestCertificate certificate;
  std::vector<std::string> args{"-neighbors", "-unique-macs", "-switch-chassis", kChassis,
                                "-username",  kUser,          "-password",       kPassword};
  for (auto const& a : certificate.vcsimArgs()) args.push_back(a);
  Vcsim sim(args);
  DaemonProcess daemon("soap");
  daemon.configIs(configuration(sim.url(), certificate.certificate()));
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
    Json const now = status();
    json_t const* pgs = field(now, {"portGroup"});
    char const* key;
    json_t* pg;
    json_object_foreach(const_cast<json_t*>(pgs), key, pg) {
      char const* name = json_string_value(json_object_get(pg, "pgName"));
      char const* vlan = json_string_value(json_object_get(pg, "accessVlanId"));
      if (name && std::string(name).starts_with(pgName) && (accessVlanId.empty() || (vlan && vlan == accessVlanId)))
        return true;
    }
    return false;
  };
  for (char const* pgName : {"DC0_DVPG0", "DVS0-DVUplinks", "VM Network", "Management Network"})
    EXPECT_TRUE(daemon.waitFor([&] { return published(pgName, ""); }, 30.0))
        << pgName << daemon.dump("guestwatch/status/session/1");
  Json const mirrored = status();
  EXPECT_TRUE(json_object_get(field(mirrored, {"portGroup"}), "key-vim.host.PortGroup-VM Network"));
  EXPECT_TRUE(json_object_get(field(mirrored, {"portGroup"}), "key-vim.host.PortGroup-Management Network"));
  sim.control({"dvpg.add", "DVS0", "gw-added", "123"},
              VmwareVI::Soap::SoapTest::escaped(kUser) + ":" + VmwareVI::Soap::SoapTest::escaped(kPassword));
  // A new object reaches the inventory with the next update check, which may wait out its 50 s first.
  EXPECT_TRUE(daemon.waitFor([&] { return published("gw-added", "123"); }, 120.0))
      << daemon.dump("guestwatch/status/session/1");

  // Certificate verification stayed on: nothing in the log says otherwise.
  EXPECT_EQ(daemon.log().find("not verified"), std::string::npos);
  daemon.stop();
  sim.stop();
}

}  // namespace
