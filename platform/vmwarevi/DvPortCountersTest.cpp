// Counters requests through the vCenter machine on the simulated vCenter, with deterministic threads: the
// answer entered for the CLI, the failure answers, and the CLI socket held until then.
#include "platform/vmwarevi/DvPortCounters.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cmdreq/CliTestSupport.h"
#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Agent::CliTest::SocketPair;

// All 64 bits set, 18446744073709551615: the value the scenario gives for bytesIn.
constexpr Orb::U64 kMax = ~Orb::U64{0};

// A VM with three NICs: the first has counters from the start, the second gets them at 10 s, the
// third is on the standard switch. The largest bytesIn is written as a string because a double
// could not hold it exactly. From 20 s on vCenter does not answer.
std::string const kScenario = R"({
  "vcenter": {"username": "u", "password": "p"},
  "datacenters": [{"name": "DC",
    "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "dv-web", "vlan": 100}]}],
    "clusters": [{"name": "c1", "hosts": [{"name": "esx-1",
      "standardSwitches": [{"name": "vSwitch0", "portGroups": [{"name": "VM Network", "vlan": 10}]}],
      "pnics": [{"device": "vmnic1", "mac": "00:25:b5:00:00:02", "dvs": "dvs"}]}]}]}],
  "vms": [{"name": "web-1", "host": "esx-1", "nics": [
    {"mac": "00:50:56:00:00:01", "portGroup": "dv-web",
     "counters": {"packetsOut": [1, 2, 3], "packetsIn": [4, 5, 6], "bytesOut": 7, "bytesIn": "18446744073709551615"}},
    {"mac": "00:50:56:00:00:02", "portGroup": "dv-web"},
    {"mac": "00:50:56:00:00:03", "portGroup": "VM Network"}]}],
  "timeline": [
    {"at": 10, "setCounters": {"vm": "web-1", "mac": "00:50:56:00:00:02", "counters": {"bytesOut": 9}}},
    {"at": 20, "unreachable": 30}]
})";

// A vCenter machine on the scenario, with a thread that runs a queued request only when the test
// calls runNextRequest. That lets a test look at the socket between queuing and running.
struct DvPortCountersTest : ::testing::Test {
  // Declared first, so it is built before the machine and thread and destroyed after them.
  Sim::TestWorld world{true};
  Sim::TestScenarioFile file{kScenario};
  VI::Ptr vi{new VI("vi")};
  ViConfig::Ptr config{new ViConfig("viConfig")};
  VmwareVISm::Ptr sm;
  SoapThread::Ptr thread;
  SocketPair client;

  DvPortCountersTest() {
    config->urlIs(file.url());
    config->usernameIs("u");
    config->passwordIs("p");
    sm = vmwareVISmFactory(soapStatusFactory("soap"), sessionStatusFactory("session"), "UpdateThread", config, vi,
                           false);
    thread = soapThreadFactory(sm);
  }

  void connect() {
    thread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(thread->runNextRequest());
  }

  // Only the ports vary; the other fields are fixed so that the tests can compare them with the
  // answer.
  RefreshDvPortRequest::Ptr request(std::vector<Orb::U32> const& ports) const {
    auto const r = refreshDvPortRequestFactory("RefreshDvPortRequest");
    for (auto const p : ports) r->dvPortEnq(p);
    r->socketIs(client.local);
    r->targetCallbackIs("ShowGuestWatchVmCallback");
    r->vmIs("vm-1");
    r->intfIs("Ethernet1");
    r->dvsMoIdIs("dvs-1");
    return r;
  }

  // The one answer the request gives.
  Orb::Ptr<WebServiceResponse const> answer(std::vector<Orb::U32> const& ports) {
    // Earlier answers are removed, so the count of one below is this request's alone.
    vi->responsesWithCallbackDelAll();
    thread->addWebServiceRequest(request(ports));
    // Queuing alone must already hold the socket, before the work has run.
    EXPECT_TRUE(Agent::socketHeld(client.local));
    EXPECT_TRUE(thread->runNextRequest());
    EXPECT_EQ(vi->responsesWithCallbacks(), 1U);
    auto const it = vi->responsesWithCallbackIteratorConst();
    // An empty pointer makes the casts in the tests give null, so they fail there instead of
    // crashing.
    if (!it) return {};
    EXPECT_EQ(it->socket(), client.local);
    EXPECT_EQ(it->targetCallback(), Orb::String8("ShowGuestWatchVmCallback"));
    return it.ptr();
  }

  // Gives "(counters)" for whatever is not a failure response, so a comparison with an expected
  // reason shows what came instead.
  static std::string reason(Orb::Ptr<WebServiceResponse const> const& r) {
    auto const* failed = dynamic_cast<RequestFailedResponse const*>(r.ptr());
    return failed ? failed->reason().stringValue() : "(counters)";
  }
};

TEST_F(DvPortCountersTest, TheCountersOfThePortsAskedThatAVmIsOn) {
  connect();
  // Port 0 is the host's uplink, 99 no port at all.
  auto const r = answer({0, 1, 2, 99});
  auto const* counters = dynamic_cast<FetchDvPortResponse const*>(r.ptr());
  ASSERT_NE(counters, nullptr) << reason(r);
  EXPECT_EQ(counters->intf(), Orb::String8("Ethernet1"));
  EXPECT_EQ(counters->vm(), Orb::String8("vm-1"));
  // Of the four ports asked, 0 and 99 are left out of the answer and 1 and 2 remain.
  ASSERT_EQ(counters->dvPortStats(), 2U);
  // The first NIC's counters; bytesIn at the top of the range shows that nothing is cut on the
  // way.
  EXPECT_EQ(counters->dvPortStat("1"), (OrbDvPortStat{{1, 2, 3}, {4, 5, 6}, 7, kMax}));
  // A VM's port without scripted counters is reported as zeros, not left out.
  EXPECT_EQ(counters->dvPortStat("2"), OrbDvPortStat{});

  // 15 s lies after the change at 10 s and before the outage at 20 s.
  Orb::activityManager()->advanceTo(15.0);
  auto const later = answer({2});
  auto const* changed = dynamic_cast<FetchDvPortResponse const*>(later.ptr());
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->dvPortStat("2"), (OrbDvPortStat{{}, {}, 9, 0}));
}

TEST_F(DvPortCountersTest, EveryRequestIsAnsweredAlsoWhenVcenterGivesNoCounters) {
  // Asked before connect(), so there is no session yet; the request still gets its one answer.
  EXPECT_EQ(reason(answer({0})), "not logged in");
  connect();
  // Past 20 s, when the simulated vCenter has stopped answering.
  Orb::activityManager()->advanceTo(25.0);
  EXPECT_EQ(reason(answer({0})), "FetchDVPorts (No answer from vCenter sim:" + file.path() + ")");
  // The socket is the CLI's to close when it has written the answer.
  EXPECT_TRUE(Agent::socketOpen(client.local));
}

TEST_F(DvPortCountersTest, ARequestDroppedUnrunClosesItsSocket) {
  thread->addWebServiceRequest(request({0}));
  EXPECT_TRUE(Agent::socketHeld(client.local));
  // Dropping the queue destroys the work that was never taken up, and the HeldSocket with it
  // closes the socket.
  thread->clearWebServiceRequests();
  EXPECT_FALSE(Agent::socketOpen(client.local));
  EXPECT_TRUE(client.localClosed());
}

}  // namespace
