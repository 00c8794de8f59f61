// Port counters through the SOAP backend against the vCenter simulator, at backend level (its VMs'
// backings carry no port key): the refresh it lacks is passed over, the fetch is answered, ports not asked
// and ports without statistics give no counters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/vmwarevi/soap/SoapBackend.h"
#include "platform/vmwarevi/soap/TestVcsim.h"

namespace VmwareVI::Soap {
namespace {

TEST(DvPortsSimTest, TheSimulatorsPortsAnswerOnlyForTheKeysAsked) {
  if (SoapTest::vcsimPath().empty() || ::access("/usr/bin/openssl", X_OK) != 0)
    GTEST_SKIP() << "vcsim (or openssl) not found: build it into " GW_VCSIM_DIR " with vcsim's build.sh";
  SoapTest::TestCertificate certificate;
  std::vector<std::string> args{"-username", "u", "-password", "p"};
  for (auto const& a : certificate.vcsimArgs()) args.push_back(a);
  SoapTest::Vcsim sim(args);
  VimClientConfig config;
  config.url = sim.url();
  config.http.caFile = certificate.certificate();
  SoapBackend backend(config);
  ASSERT_FALSE(backend.connect());
  ASSERT_FALSE(backend.login("u", "p"));
  auto inventory = backend.retrieveInventory();
  ASSERT_TRUE(inventory.ok()) << inventory.fault().callAndReason();
  ASSERT_FALSE(inventory.value().dvses.empty());
  std::string const dvs = inventory.value().dvses.front().key;

  // Every port the switch has, as the plain client reads them (the simulator ignores the criteria).
  VimClient client(config);
  ASSERT_TRUE(client.login("u", "p"));
  auto all = client.fetchDvPorts(MoRef{"DistributedVirtualSwitch", dvs}, {});
  ASSERT_TRUE(all) << describe(all.error());
  ASSERT_GE(all->size(), 2U);
  std::vector<std::string> const asked{all->front().key, "no-such-port"};

  auto const start = std::chrono::steady_clock::now();
  auto read = backend.fetchDvPorts(dvs, asked);
  auto const took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(read.ok()) << read.fault().callAndReason();
  bool const hasStats = all->front().state && all->front().state->stats;
  EXPECT_EQ(read.value().size(), hasStats ? 1U : 0U);
  for (auto const& [key, stat] : read.value()) EXPECT_EQ(key, asked.front());
  RecordProperty("refreshAndFetchMs", std::to_string(took));
}

}  // namespace
}  // namespace VmwareVI::Soap
