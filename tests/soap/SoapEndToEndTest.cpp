// guestwatchd with an https session on the vCenter simulator, certificate verified with a CA file, the
// switch cabled to the simulator's hosts as its neighbour data say: the session connects, the agent
// initializes and reads the inventory; the interfaces show the hosts cabled to them and their VMs.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <map>

#include "platform/vmwarevi/soap/TestVcsim.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/soap/VcsimSwitch.h"

namespace {

using namespace EndToEnd;
using VmwareVI::Soap::SoapTest::TestCertificate;
using VmwareVI::Soap::SoapTest::Vcsim;

std::string baseName(std::string const& path) { return path.substr(path.rfind('/') + 1); }

// The VM entries behind an interface, in every port-group segment, by MAC; they live as long as `status`.
std::map<std::string, json_t const*> vmEntries(Json const& status, std::string const& intf) {
  std::map<std::string, json_t const*> out;
  char const* pgKey;
  json_t* segment;
  json_object_foreach(const_cast<json_t*>(field(status, {"intfStatus", intf.c_str(), "portGroupSegment"})), pgKey,
                      segment) {
    char const* mac;
    json_t* entry;
    json_object_foreach(json_object_get(segment, "vmEntry"), mac, entry) out[mac] = entry;
  }
  return out;
}

// The simulator with neighbour data naming this switch (and `extra` flags), and guestwatchd on it.
class SoapEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (VmwareVI::Soap::SoapTest::vcsimPath().empty() || VmwareVI::Soap::SoapTest::vcctlPath().empty() ||
        ::access("/usr/bin/openssl", X_OK) != 0)
      GTEST_SKIP() << "vcsim (or openssl) not found: build it into " GW_VCSIM_DIR " with vcsim's build.sh";
    certificate_ = std::make_unique<TestCertificate>();
  }

  void start(std::vector<std::string> const& extra = {}) {
    std::vector<std::string> args = vcsimSwitchArgs(certificate_->vcsimArgs());
    args.insert(args.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<Vcsim>(args);
    daemon.configIs(vcsimConfiguration(sim_->url(), certificate_->certificate()));
    daemon.timeScaleIs(1.0);  // the simulator keeps real time
    daemon.start();
  }
  std::string control(std::vector<std::string> const& args) const {
    return sim_->control(
        args, VmwareVI::Soap::SoapTest::escaped(kVcsimUser) + ":" + VmwareVI::Soap::SoapTest::escaped(kVcsimPassword));
  }
  Json status() const { return parse(daemon.dump("guestwatch/status/session/1")); }

  std::unique_ptr<TestCertificate> certificate_;
  std::unique_ptr<Vcsim> sim_;
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(SoapEndToEndTest, AnHttpsSessionOnTheSimulatorConnectsAndInitializes) {
  start();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        Json const s = status();
        return json_integer_value(field(s, {"vCenterSessionStatus", "sessionState"})) == 2 &&
               json_is_true(field(s, {"sessSmInitialized"}));
      },
      30.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  Json const s = status();
  EXPECT_EQ(json_string_value(field(s, {"prevUrl"})), sim_->url());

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
  control({"dvpg.add", "DVS0", "gw-added", "123"});
  // A new object reaches the inventory with the next update check, which may wait out its 50 s first.
  EXPECT_TRUE(daemon.waitFor([&] { return published("gw-added", "123"); }, 120.0))
      << daemon.dump("guestwatch/status/session/1");

  // Certificate verification stayed on: nothing in the log says otherwise.
  EXPECT_EQ(daemon.log().find("not verified"), std::string::npos);
  daemon.stop();
  sim_->stop();
}

// Every uplink hears this switch; the VMs sit on their hosts' "VM Network". The interface the first host's
// first uplink is cabled to shows that host, uplink and switch and the host's VMs, and follows a VM powered
// off, moved to another host and given another MAC.
TEST_F(SoapEndToEndTest, AnInterfaceShowsItsHostAndItsVmsAndFollowsThem) {
  start({"-pg", "0"});
  auto const hosts = VmwareVI::Soap::SoapTest::lines(control({"hosts"}));  // path, ref
  auto const vms = VmwareVI::Soap::SoapTest::lines(control({"ls"}));       // path, ref, host, power, MACs
  // Host i, by name, has its NIC j on Ethernet1/(4i + j + 1).
  std::vector<std::string> names;
  for (auto const& h : hosts) names.push_back(baseName(h.at(0)));
  std::ranges::sort(names);
  auto const refOf = [&](std::string const& name) {
    return std::ranges::find_if(hosts, [&](auto const& h) { return baseName(h.at(0)) == name; })->at(1);
  };
  auto const firstUplinkOf = [&](std::string const& name) {
    return "Ethernet1/" + std::to_string(4 * (std::ranges::find(names, name) - names.begin()) + 1);
  };
  std::string const host = refOf("DC0_C0_H0"), intf = firstUplinkOf("DC0_C0_H0");
  std::string const other = firstUplinkOf("DC0_C0_H1");
  std::map<std::string, std::string> expected;  // MAC -> VM name
  for (auto const& v : vms)
    if (v.at(2) == host)
      for (std::size_t i = 4; i < v.size(); ++i) expected[v[i]] = baseName(v.at(0));
  ASSERT_FALSE(expected.empty());

  auto const shown = [&](std::string const& name) {
    std::map<std::string, std::string> seen;
    Json const now = status();
    for (auto const& [mac, entry] : vmEntries(now, name)) seen[mac] = textOf(json_object_get(entry, "vmName"));
    return seen;
  };
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return textOf(field(status(), {"intfStatus", intf.c_str(), "hostRef"})) == host && shown(intf) == expected;
      },
      150.0))
      << daemon.dump("guestwatch/status/session/1");
  Json const s = status();
  auto const text = [&](char const* name) { return textOf(field(s, {"intfStatus", intf.c_str(), name})); };
  EXPECT_EQ(text("hostName"), "DC0_C0_H0");
  EXPECT_EQ(text("pnicKey"), "vmnic0");
  EXPECT_EQ(text("uplinkName"), "vmnic0");
  EXPECT_EQ(text("switchName"), "vSwitch0");
  EXPECT_EQ(text("datacenter"), "DC0");
  EXPECT_EQ(text("pnicVendor"), "VMware Inc.");
  EXPECT_EQ(text("pnicModel"), "vmxnet3 Virtual Ethernet Controller");

  auto const [mac, vmName] = *expected.begin();
  auto const entry = [&](std::string const& name, std::string const& key) -> Json {
    Json const now = status();
    auto const entries = vmEntries(now, name);
    auto const at = entries.find(key);
    return Json(at == entries.end() ? nullptr : json_incref(const_cast<json_t*>(at->second)));
  };
  ASSERT_TRUE(json_is_true(json_object_get(entry(intf, mac).get(), "poweredOn")));
  // Each change reaches the inventory with the next update check, which may wait out its 50 s first.
  control({"power.off", vmName});
  EXPECT_TRUE(
      daemon.waitFor([&] { return json_is_false(json_object_get(entry(intf, mac).get(), "poweredOn")); }, 120.0))
      << daemon.dump("guestwatch/status/session/1");

  control({"migrate", vmName, "DC0_C0_H1"});
  EXPECT_TRUE(daemon.waitFor([&] { return !entry(intf, mac) && entry(other, mac); }, 120.0))
      << daemon.dump("guestwatch/status/session/1");

  std::string const changed = "00:50:56:3f:00:42";
  control({"mac.set", vmName, changed});
  EXPECT_TRUE(daemon.waitFor([&] { return !entry(other, mac) && entry(other, changed); }, 120.0))
      << daemon.dump("guestwatch/status/session/1");
  EXPECT_EQ(textOf(json_object_get(entry(other, changed).get(), "vmName")), vmName);
  daemon.stop();
  sim_->stop();
}

}  // namespace
