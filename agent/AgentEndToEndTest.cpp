// The agent against the simulated vCenter of the example scenario, requests run one by one in virtual
// time: the first connection connects, which opens the update connection, which reads the inventory.
#include <gtest/gtest.h>

#include <string>

#include "agent/AgentWorld.h"
#include "platform/vmwarevi/sim/Sim.h"
#include "session/SessAgentSm.h"

namespace GuestWatch::Test {
namespace {

struct AgentEndToEndTest : AgentWorld {
  AgentEndToEndTest() {
    VmwareVI::Sim::forgetSimulations();
    VmwareVI::Sim::registerBackends();
  }
  // Works off every queued request and applies its results.
  void serve() {
    while (VmwareVI::WebServiceThread::runAllRequests() > 0) run();
  }
};

TEST_F(AgentEndToEndTest, ConnectingOpensTheUpdateConnectionWhichReadsTheInventory) {
  enable();
  viConfigIs(std::string("sim:") + GW_SOURCE_DIR + "/examples/sim-inventory.json", "administrator@vsphere.local",
             "VMware1!");
  start();
  serve();
  EXPECT_EQ(status()->vCenterSessionStatus()->sessionState(), VmwareVI::kSessionConnected);
  SessAgentSm::Ptr const update = root()->updateSessAgentSm();
  ASSERT_TRUE(update);

  Orb::activityManager()->advanceBy(60.0);
  serve();
  EXPECT_EQ(update->inputs().sessionStatus->sessionState(), VmwareVI::kSessionConnected);
  EXPECT_TRUE(agent->vi()->initialSync());
  EXPECT_EQ(agent->vi()->esxHosts(), 3u);
  EXPECT_EQ(root()->updateSessAgentSm(), update);
}

}  // namespace
}  // namespace GuestWatch::Test
