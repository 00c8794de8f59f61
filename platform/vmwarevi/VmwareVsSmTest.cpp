// The vShield state machine on the simulated manager, with deterministic threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareViTestOwner.h"
#include "platform/vmwarevi/VmwareVsSm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Orb::Ptr;

std::string const kScenario = R"({
  "vcenter": {"username": "u", "password": "p"},
  "datacenters": [{"name": "DC",
    "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "wire-a"}, {"name": "wire-b"}]}],
    "clusters": [{"name": "cluster-a", "vxlanSwitch": "dvs"}]}],
  "vshield": {"username": "admin", "password": "default",
    "vniRanges": [{"name": "lab", "low": 5000, "high": 5999}],
    "networkScopes": [{"name": "tz-lab", "description": "Lab"}],
    "segments": [{"name": "web", "vni": 5001, "scope": "tz-lab", "portGroups": ["wire-a", "wire-b"]}]}
})";

using Sim::heartbeat;
using Sim::synchronize;

struct VmwareVsSmTest : ::testing::Test {
  Sim::TestWorld world{true};
  Sim::TestScenarioFile file{kScenario};
  Ptr<VmwareViTest::Owner> owner{new VmwareViTest::Owner("status")};
  VS::Ptr vs = owner->vsIs("vs");
  SessionStatus::Ptr session = sessionStatusFactory("vShieldSessionStatus");
  RestStatus::Ptr rest = restStatusFactory("restStatus");
  VsConfig::Ptr config{new VsConfig("vsConfig")};
  Ptr<Sim::SessionLog> states{new Sim::SessionLog(session)};
  VmwareVsSm::Ptr sm;
  RestThread::Ptr thread;

  VmwareVsSmTest() { configIs(file.url(), "default"); }

  void configIs(std::string const& url, std::string const& password) {
    config->urlIs(url);
    config->usernameIs("admin");
    config->passwordIs(password);
    sm = vmwareVsSmFactory(rest, session, config, vs, true);
    thread = restThreadFactory(sm);
  }
  void run(Ptr<WebServiceRequest const> const& request) {
    thread->addWebServiceRequest(request);
    ASSERT_TRUE(thread->runNextRequest());
  }
};

TEST_F(VmwareVsSmTest, TheFirstRequestStartsTheSessionAndLogsIn) {
  struct Case {
    std::string url;
    char const* password;
    std::vector<int> states;
    Orb::U32 faults;
  };
  Sim::TestScenarioFile noManager(R"({"vcenter": {"username": "u", "password": "p"}})");
  // A failed login is tried again by the next request.
  Case const cases[] = {
      {file.url(), "default", {1, 2}, 0}, {file.url(), "wrong", {1}, 2}, {noManager.url(), "default", {1}, 2}};
  for (auto const& c : cases) {
    session->sessionStateIs(kSessionDown);
    rest->faultsIs(0);
    states->states.clear();
    configIs(c.url, c.password);
    run(heartbeat());
    run(heartbeat());
    EXPECT_EQ(states->states, c.states) << c.url << " " << c.password;
    EXPECT_EQ(rest->faults(), c.faults) << c.url << " " << c.password;
  }
}

TEST_F(VmwareVsSmTest, TheBackendIsMadeWithTheTlsSettingsOfTheConfiguration) {
  std::vector<TlsSettings> made;
  vsBackendFactoryIs("tls-probe",
                     [&](std::string const&, TlsSettings const& tls) -> Result<std::unique_ptr<VsBackend>> {
                       made.push_back(tls);
                       return Fault{Fault::Kind::unreachable, "Connect", "probe"};
                     });
  configIs("tls-probe://manager", "default");
  config->caFileIs("/etc/ca.pem");
  run(heartbeat());
  config->caFileIs("");
  config->insecureSkipVerifyIs(true);
  run(heartbeat());
  vsBackendFactoryIs("tls-probe", nullptr);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].caFile, "/etc/ca.pem");
  EXPECT_FALSE(made[0].skipVerification);
  EXPECT_EQ(made[1].caFile, "");
  EXPECT_TRUE(made[1].skipVerification);
}

TEST_F(VmwareVsSmTest, HeartbeatsWaitingDoTheSameWork) {
  thread->addWebServiceRequest(heartbeat());
  thread->addWebServiceRequest(heartbeat());
  thread->addWebServiceRequest(synchronize());
  EXPECT_EQ(thread->webServiceRequests(), 2u);
}

TEST_F(VmwareVsSmTest, ASynchronisationFillsTheModel) {
  run(synchronize());
  EXPECT_EQ(session->sessionState(), kSessionConnected);
  auto const cluster = vs->cluster("domain-c1");
  ASSERT_TRUE(cluster);
  EXPECT_EQ(cluster->displayName(), "cluster-a");
  EXPECT_EQ(cluster->dvsRef(), "dvs-1");
  EXPECT_EQ(vs->networkScope("vdnscope-1")->desc(), "Lab");
  EXPECT_EQ(vs->vniRange("1")->high(), 5999u);
  auto const segment = vs->vxlanSegment("virtualwire-1");
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->vni(), 5001u);
  EXPECT_EQ(segment->networkScope(), "vdnscope-1");
  EXPECT_TRUE(segment->dvsPortGroup("dvportgroup-1"));
  EXPECT_TRUE(segment->dvsPortGroup("dvportgroup-2"));
  EXPECT_EQ(rest->lastRequest(), "Sychronize");
}

TEST_F(VmwareVsSmTest, AResourceTheManagerDoesNotServeFailsTheBatch) {
  run(synchronize("/api/2.0/vdn/scope"));
  EXPECT_EQ(rest->faults(), 1u);
  EXPECT_EQ(rest->lastFault(), "/api/2.0/vdn/scope: 404 Not Found");
  EXPECT_EQ(vs->clusters(), 0u);
  EXPECT_EQ(session->sessionState(), kSessionConnected);
}

TEST_F(VmwareVsSmTest, AfterTheOwnerReplacesTheModelTheNewOneIsFilled) {
  sm = vmwareVsSmFactory(rest, session, config, vs, true, [](Orb::Entity const& o) {
    auto const* publisher = dynamic_cast<VmwareViTest::Owner const*>(&o);
    return publisher ? publisher->vs() : VS::Ptr();
  });
  thread = restThreadFactory(sm);
  run(synchronize());
  VS::Ptr const old = vs;
  owner->vsDel();
  VS::Ptr const published = owner->vsIs("vs");
  old->vxlanSegmentDel("virtualwire-1");
  run(synchronize());
  EXPECT_EQ(published->vxlanSegments(), 1u);
  EXPECT_EQ(old->vxlanSegments(), 0u);
  EXPECT_EQ(sm->vs(), published);
}

// A read larger than a turn's share is applied a share per turn of the loop, whatever else the loop runs
// between; a second read meanwhile takes over, one share per turn still.
TEST_F(VmwareVsSmTest, ALargeReadIsAppliedAShareATurnOfTheLoop) {
  std::string segments;
  for (int i = 0; i < 1200; ++i)
    segments += std::string(i ? ", " : "") + R"({"name": "seg-)" + std::to_string(i) +
                R"(", "vni": 5000, "scope": "tz-lab", "portGroups": ["wire-a"]})";
  Sim::TestScenarioFile large(R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "wire-a"}]}],
                     "clusters": [{"name": "cluster-a", "vxlanSwitch": "dvs"}]}],
    "vshield": {"username": "admin", "password": "default", "vniRanges": [{"name": "lab", "low": 5000, "high": 5999}],
                "networkScopes": [{"name": "tz-lab"}], "segments": [)" +
                              segments + "]}}");
  configIs(large.url(), "default");
  run(synchronize());
  // The cluster, scope and segment range, then segments.
  std::size_t const share = VmwareVsSm::kApplyChanges - 3;
  EXPECT_EQ(vs->vxlanSegments(), share);
  run(synchronize());
  EXPECT_EQ(vs->vxlanSegments(), share);
  std::vector<std::size_t> seen, shares;
  while (Orb::activityManager()->runOnce(0)) seen.push_back(vs->vxlanSegments());
  // The second read begins again: its first turn brings nothing new.
  for (std::size_t n = share; n < 1200; n += VmwareVsSm::kApplyChanges) shares.push_back(n);
  shares.push_back(1200);
  EXPECT_EQ(seen, shares);
}

}  // namespace
