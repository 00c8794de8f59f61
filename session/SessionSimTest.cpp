// End to end on the simulated vCenter: the poll driver connects and checks for updates, the library fills
// the inventory, and the session keeps one child per host, VM and distributed switch as the timeline
// adds and removes them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hosts/EsxSm.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/sim/Sim.h"
#include "platform/vmwarevi/sim/TestSupport.h"
#include "session/SessAgentSm.h"
#include "session/SessionTestInputs.h"
#include "vms/DVSSm.h"
#include "vms/VmSm.h"

namespace {

using namespace GuestWatch;
using Names = std::set<std::string>;

char const kScenario[] = R"({
  "vcenter": {"username": "agent", "password": "pw"},
  "datacenters": [{"name": "DC",
    "distributedSwitches": [{"name": "dvs-a", "portGroups": [{"name": "web", "vlan": 100}]},
                            {"name": "dvs-b", "portGroups": [{"name": "db", "vlan": 200}]}],
    "clusters": [{"name": "c1", "hosts": [
      {"name": "esx-1", "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:01", "dvs": "dvs-a"}]},
      {"name": "esx-2", "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:02", "dvs": "dvs-b"}]}]}]}],
  "vms": [{"name": "web-1", "host": "esx-1", "nics": [{"mac": "00:50:56:00:00:01", "portGroup": "web"}]},
          {"name": "db-1", "host": "esx-2", "nics": [{"mac": "00:50:56:00:00:02", "portGroup": "db"}]}],
  "timeline": [
    {"at": 40, "addVm": {"name": "web-2", "host": "esx-1", "nics": [{"mac": "00:50:56:00:00:03", "portGroup": "web"}]}},
    {"at": 45, "removeVm": "db-1"},
    {"at": 50, "removeHost": "esx-2"}]
})";

template <class Iterator>
Names keys(Iterator it) {
  Names names;
  for (; it; ++it) names.insert(it.key().stringValue());
  return names;
}

// Its own names for what the inventory keys by vCenter reference.
template <class Iterator, class Get>
Names labels(Iterator it, Get get) {
  Names names;
  for (; it; ++it) names.insert(get(*it).stringValue());
  return names;
}

struct SessionSimTest : ::testing::Test {
  SessionSimTest() {
    VmwareVI::Sim::forgetSimulations();
    VmwareVI::Sim::registerBackends();
    config->urlIs(file.url());
    config->usernameIs("agent");
    config->passwordIs("pw");
    inputs.soapThread = VmwareVI::soapThreadFactory(VmwareVI::vmwareVISmFactory(
        VmwareVI::soapStatusFactory("SoapStatus"), sessionStatus, "vcenter", config, inputs.vi, false));
  }

  // Lets the clock run to `t`, working off every request queued on the way.
  static void runTo(double t) {
    auto* const loop = Orb::activityManager();
    for (double now = loop->now(); now < t; now = std::min(t, now + 1.0)) {
      loop->advanceTo(now);
      while (VmwareVI::WebServiceThread::runAllRequests() != 0) loop->runUntilIdle();
    }
    loop->advanceTo(t);
  }

  SessionTest::Inputs inputs;
  VmwareVI::Sim::TestScenarioFile file{kScenario};
  VmwareVI::ViConfig::Ptr config{new VmwareVI::ViConfig("viConfig")};
  VmwareVI::SessionStatus::Ptr sessionStatus = VmwareVI::sessionStatusFactory("UpdateSessionStatus");
};

TEST_F(SessionSimTest, ChildrenFollowTheSimulatedInventory) {
  auto const sm = inputs.session();
  auto const driver = sessAgentSmFactory({.instance = "UpdateThread",
                                          .sessionStatus = sessionStatus,
                                          .soapThread = inputs.soapThread,
                                          .clock = inputs.clock});

  runTo(31);  // connect at 0, first update check (the whole inventory) at 30
  EXPECT_EQ(sessionStatus->sessionState(), VmwareVI::kSessionConnected);
  ASSERT_TRUE(inputs.vi->initialSync());
  EXPECT_EQ(keys(sm->esxSmIteratorConst()), keys(inputs.vi->esxHostIteratorConst()));
  EXPECT_EQ(keys(sm->vmSmIteratorConst()), keys(inputs.vi->vmIteratorConst()));
  EXPECT_EQ(keys(sm->dvsSmIteratorConst()), keys(inputs.vi->dvsIteratorConst()));
  EXPECT_EQ(labels(sm->vmSmIteratorConst(), [](VmSm const& c) { return c.vm()->vmName(); }), (Names{"web-1", "db-1"}));
  EXPECT_EQ(labels(sm->dvsSmIteratorConst(), [](DVSSm const& c) { return c.dvs()->dvsName(); }),
            (Names{"dvs-a", "dvs-b"}));
  EXPECT_EQ(sm->esxSms(), 2u);

  runTo(91);  // the next check brings the timeline's changes
  EXPECT_EQ(labels(sm->vmSmIteratorConst(), [](VmSm const& c) { return c.vm()->vmName(); }), (Names{"web-1", "web-2"}));
  EXPECT_EQ(labels(sm->esxSmIteratorConst(), [](EsxSm const& c) { return c.esxHost()->hostName(); }), (Names{"esx-1"}));
  EXPECT_EQ(keys(sm->vmSmIteratorConst()), keys(inputs.vi->vmIteratorConst()));
}

}  // namespace
