// The example scenario end to end on real worker threads in virtual time: a vCenter connection reads the
// inventory, the host query ties the uplinks to the switch's interfaces, the vShield connection reads the
// VXLAN segments, and a scripted change arrives through a blocking check.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/VmwareVsSm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Orb::Ptr;
using Names = std::set<std::string>;
using Sim::loopUntil;

// Serves the vCenter and the vShield connection alike: both simulated servers are described in
// this one file.
std::string const kUrl = std::string("sim:") + GW_SOURCE_DIR + "/examples/sim-inventory.json";

// Gathers one name per entity into a set, so the order of iteration does not matter; equal names
// count once.
template <class Iterator, class Name>
Names names(Iterator it, Name name) {
  Names out;
  for (; it; ++it) out.insert(name(*it));
  return out;
}

// The vCenter side of the scenario on a real worker thread. Results reach the entities only while
// the loop runs, so the tests wait with loopUntil before they read them.
struct ExampleScenarioTest : ::testing::Test {
  Sim::TestWorld world{false};
  VI::Ptr vi{new VI("vi")};
  // Kept here because the machine writes its session state into it and a test reads it back.
  SessionStatus::Ptr session = sessionStatusFactory("UpdateSessionStatus");
  ViConfig::Ptr config{new ViConfig("viConfig")};
  SoapThread::Ptr thread;

  ExampleScenarioTest() {
    config->urlIs(kUrl);
    config->usernameIs("administrator@vsphere.local");
    config->passwordIs("VMware1!");
    thread = soapThreadFactory(
        vmwareVISmFactory(soapStatusFactory("UpdateSoapStatus"), session, "UpdateThread", config, vi, true));
  }
  void check() {
    auto const r = checkForUpdatesRequestFactory("CheckForUpdatesRequest");
    // A blocking check waits on the worker for a change instead of coming back at once with
    // nothing.
    r->blockIs(true);
    thread->addWebServiceRequest(r);
  }
};

TEST_F(ExampleScenarioTest, TheInventoryHoldsTheScenariosHostsVmsAndSwitches) {
  thread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
  // Queued without waiting for the connect: the requests are worked off in order, so the session
  // stands when the check runs.
  check();
  ASSERT_TRUE(loopUntil([&] { return vi->initialSync(); }));
  EXPECT_EQ(session->sessionState(), kSessionConnected);

  EXPECT_EQ(names(vi->esxHostIteratorConst(), [](EsxHost const& h) { return h.hostName().stringValue(); }),
            (Names{"esx-01.lab", "esx-02.lab", "esx-03.lab"}));
  EXPECT_EQ(names(vi->vmIteratorConst(), [](Vm const& v) { return v.vmName().stringValue(); }),
            (Names{"web-01", "web-02", "db-01", "app-01", "app-02", "tenant-01", "test-01"}));
  EXPECT_EQ(names(vi->dvsIteratorConst(), [](DVS const& d) { return d.dvsName().stringValue(); }), Names{"dvs-lab"});
  // The inventory itself lists only the distributed port groups; the standard ones belong to their
  // hosts and are checked in the loop below.
  EXPECT_EQ(names(vi->portGroupIteratorConst(), [](PortGroup const& p) { return p.pgName().stringValue(); }),
            (Names{"dv-web", "dv-db", "dv-trunk", "vxw-vmknicPg-dvs-1-120", "vxw-web-tier", "vxw-db-tier"}));
  for (auto h = vi->esxHostIteratorConst(); h; ++h) {
    EXPECT_EQ(names(h->portGroupIteratorConst(), [](PortGroup const& p) { return p.pgName().stringValue(); }),
              (Names{"Management Network", "VM Network"}))
        << h->hostName();
    // The switch's key ends in the host's key, which keeps the vSwitch0 of each host apart: for
    // host-1 it is key-vim.host.VirtualSwitch-vSwitch0host-1.
    EXPECT_EQ(h->vswitch(Orb::String8("key-vim.host.VirtualSwitch-vSwitch0" + h.key().stringValue())), "vSwitch0");
  }
  // Off to begin with, so that the wait at the end can only succeed through the scripted change.
  EXPECT_FALSE(vi->vm("vm-7")->powerState());

  // A change the timeline makes at 600 s comes with the first check after it.
  check();
  // Moves virtual time by hand, so the ten minutes cost no real waiting. A check is queued on both
  // sides of the step, so one surely runs after the change is due.
  Orb::activityManager()->advanceTo(600.0);
  check();
  ASSERT_TRUE(loopUntil([&] { return vi->vm("vm-7")->powerState(); }));
}

// One blocking check follows the changes for the whole poll period, each as it comes: the move that
// begins at 660 s and the landing at 670 s both arrive without a second check.
TEST_F(ExampleScenarioTest, ABlockingCheckFollowsEveryChangeOfItsPeriod) {
  thread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
  ASSERT_TRUE(loopUntil([&] { return vi->initialSync(); }));
  Orb::activityManager()->advanceTo(655.0);
  check();
  Orb::activityManager()->advanceTo(660.0);
  ASSERT_TRUE(loopUntil([&] { return vi->vm("vm-1")->inVmotion(); }));
  std::string const from = vi->vm("vm-1")->hostRef().stringValue();
  Orb::activityManager()->advanceTo(670.0);
  ASSERT_TRUE(loopUntil([&] { return !vi->vm("vm-1")->inVmotion(); }));
  EXPECT_NE(vi->vm("vm-1")->hostRef(), from);
  EXPECT_EQ(vi->esxHost(vi->vm("vm-1")->hostRef())->hostName(), "esx-02.lab");
}

TEST_F(ExampleScenarioTest, TheHostQueryTiesEachUplinkToItsSwitchInterface) {
  thread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
  ASSERT_TRUE(loopUntil([&] { return vi->initialSync(); }));
  for (int i = 1; i <= 6; ++i) vi->intfToEsxMapIs("Ethernet" + std::to_string(i));
  auto const query = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
  query->queryAllHostsIs(true);
  query->bridgeMacAddrIs("02:00:00:00:00:01");
  thread->addWebServiceRequest(query);
  ASSERT_TRUE(loopUntil([&] { return !vi->intfToEsxMap("Ethernet6")->hostRef().empty(); }));
  // Ethernet5 and Ethernet6, the members of a port-channel, lead to the same host.
  std::string const expected[][2] = {{"host-1", "vmnic0"}, {"host-1", "vmnic1"}, {"host-2", "vmnic0"},
                                     {"host-2", "vmnic1"}, {"host-3", "vmnic0"}, {"host-3", "vmnic1"}};
  for (int i = 1; i <= 6; ++i) {
    auto const entry = vi->intfToEsxMap("Ethernet" + std::to_string(i));
    EXPECT_EQ(entry->hostRef(), expected[i - 1][0]) << i;
    EXPECT_EQ(entry->vmnicKey(), expected[i - 1][1]) << i;
  }
  auto const oob = vi->esxHost("host-3")->pnic("vmnic2");
  EXPECT_EQ(oob->peerIntf(), "GigabitEthernet1/0/7");
  EXPECT_EQ(oob->peerDevId(), "oob-sw1");
}

// The vShield machine has its own inventory, configuration, session status and thread. The
// fixture's vCenter thread is given no request, so the segments do not depend on a vCenter
// session.
TEST_F(ExampleScenarioTest, TheVshieldManagerServesTheVxlanSegments) {
  VS::Ptr vs(new VS("vs"));
  VsConfig::Ptr vsConfig(new VsConfig("vsConfig"));
  vsConfig->urlIs(kUrl);
  vsConfig->usernameIs("admin");
  vsConfig->passwordIs("default");
  auto const rest = restThreadFactory(vmwareVsSmFactory(
      restStatusFactory("restStatus"), sessionStatusFactory("vShieldSessionStatus"), vsConfig, vs, true));
  // The batch is what the queue carries; what to read, and from which path, is said by its member.
  auto const batch = batchedRestRequestFactory("Sychronize", VsDataType::synchronize, RestRequestType::get);
  auto const segments = restRequestFactory("VxlanSegment", VsDataType::vxlanSegment, RestRequestType::get);
  segments->resourcePathIs("/api/2.0/vdn/virtualwires");
  // Appended before the batch is queued, because the worker may take the batch up at once.
  batch->restRequestIs(segments);
  rest->addWebServiceRequest(batch);
  // Waits for both segments, so that the comparison of names does not see half the answer.
  ASSERT_TRUE(loopUntil([&] { return vs->vxlanSegments() == 2; }));
  // These are the plain display names; the vCenter inventory in the first test has port groups
  // called vxw-web-tier and vxw-db-tier.
  EXPECT_EQ(names(vs->vxlanSegmentIteratorConst(), [](VxlanSegment const& s) { return s.displayName().stringValue(); }),
            (Names{"web-tier", "db-tier"}));
}

}  // namespace
