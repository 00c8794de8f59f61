// Messages for vCenter on the simulated vCenter: posted in order, dropped without a session, written to the
// scenario's event log, and never ahead of the connection's other requests.
#include <gtest/gtest.h>
#include <jansson.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/Simulation.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Event = Sim::Simulation::Event;

// Members are built in declaration order, and the scenario text of `file` is put together from
// `eventLog.path()`, so `eventLog` has to stay declared before `file`.
struct VmwareVISmLogMsgTest : ::testing::Test {
  Sim::TestWorld world{true, 100.0};
  Sim::TestScenarioFile eventLog{"left from an earlier run\n"};
  // The scenario names its event log by the part of the path after the last slash: "/tmp/a.log"
  // gives "a.log". Without a slash, `rfind` gives npos, adding 1 wraps to 0, and the whole name is
  // kept.
  Sim::TestScenarioFile file{R"({"vcenter": {"username": "u", "password": "p", "eventLog": ")" +
                             eventLog.path().substr(eventLog.path().rfind('/') + 1) + R"("},
    "datacenters": [{"name": "DC", "clusters": [{"name": "c1", "hosts": [{"name": "esx-1"}]}]}]})"};
  ViConfig::Ptr config{new ViConfig("viConfig")};
  SoapStatus::Ptr soap = soapStatusFactory("CdpSoapStatus");
  VmwareVISm::Ptr sm;
  SoapThread::Ptr thread;

  VmwareVISmLogMsgTest() {
    config->urlIs(file.url());
    config->usernameIs("u");
    config->passwordIs("p");
    // The name differs from `kUpdateConnection`, so the login is not followed by a read of the
    // inventory.
    sm = vmwareVISmFactory(soap, sessionStatusFactory("CdpSessionStatus"), "CdpThread", config, VI::Ptr(new VI("vi")),
                           false);
    thread = soapThreadFactory(sm);
  }

  // Runs a single request, so the queue should be empty beforehand. A failing ASSERT here leaves
  // this helper but not the calling test.
  void connect() {
    thread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
    ASSERT_TRUE(thread->runNextRequest());
  }
  static LogMsgRequest::Ptr request(std::vector<LogMsg> const& msgs) {
    auto const r = logMsgRequestFactory("LogMsgRequest");
    for (auto const& m : msgs) r->logMsgEnq(m);
    return r;
  }
  std::vector<Event> events() const { return Sim::simulation(file.path())->events(); }
  // Reads the log file back, one JSON object a line, as a second view beside the simulation's own
  // `events()`. A leftover line of plain text would fail the parse and so the test.
  std::vector<Event> logged() const {
    std::vector<Event> out;
    std::ifstream in(eventLog.path());
    for (std::string line; std::getline(in, line);) {
      json_error_t error{};
      json_t* const j = json_loads(line.c_str(), 0, &error);
      EXPECT_TRUE(j) << line;
      if (!j) continue;
      // Jansson's `json_real_value` gives 0.0 for an integer, so a time must be written as a real
      // number. The looked-up values are borrowed from `j`, hence the release after the event is
      // built.
      out.push_back(Event{json_real_value(json_object_get(j, "time")), json_string_value(json_object_get(j, "entity")),
                          json_string_value(json_object_get(j, "message"))});
      json_decref(j);
    }
    return out;
  }
};

TEST_F(VmwareVISmLogMsgTest, MessagesArePostedInOrderOnTheirObjectOrTheRoot) {
  connect();
  // Moves the clock on after the login, so that the expected 2.5 is the time of posting and not
  // that of the connection.
  Orb::activityManager()->advanceBy(2.5);
  // Neither "xxx" nor "vm-9" exists in the scenario, so both go to the root group-d1. The quotes,
  // `%s` and `<&>` must arrive unchanged.
  thread->addWebServiceRequest(request({{"xxx", " VLAN 10 added on Norvale switch sw1", false},
                                        {"host-1", "on the host: \"%s\" <&>", false},
                                        {"vm-9", "VM web-1 added to VLAN native on esx-1 in DC", false}}));
  ASSERT_TRUE(thread->runNextRequest());
  std::vector<Event> const expected{{2.5, "group-d1", " VLAN 10 added on Norvale switch sw1"},
                                    {2.5, "host-1", "on the host: \"%s\" <&>"},
                                    {2.5, "group-d1", "VM web-1 added to VLAN native on esx-1 in DC"}};
  EXPECT_EQ(events(), expected);
  EXPECT_EQ(logged(), expected) << "the log starts empty at the start of the simulation";
}

TEST_F(VmwareVISmLogMsgTest, WithoutASessionTheRequestIsDroppedAndNotTriedAgain) {
  thread->addWebServiceRequest(request({{"xxx", "lost", false}}));
  ASSERT_TRUE(thread->runNextRequest());
  connect();
  // An empty queue after the login shows that the lost message was not put back.
  EXPECT_FALSE(thread->runNextRequest());
  thread->addWebServiceRequest(request({{"xxx", "kept", false}}));
  ASSERT_TRUE(thread->runNextRequest());
  EXPECT_EQ(events(), (std::vector<Event>{{0.0, "group-d1", "kept"}}));
}

TEST_F(VmwareVISmLogMsgTest, AStatusCheckQueuedAfterManyMessagesGoesFirst) {
  connect();
  // Separate requests, because the order is decided between requests, not between the messages
  // inside one.
  for (int i = 0; i < 2000; ++i) thread->addWebServiceRequest(request({{"xxx", std::to_string(i), false}}));
  thread->addWebServiceRequest(connectionStatusRequestFactory("ConnectionStatusRequest"));
  ASSERT_TRUE(thread->runNextRequest());
  EXPECT_EQ(soap->lastRequest(), "ConnectionStatusRequest");
  EXPECT_TRUE(events().empty());
  while (thread->runNextRequest()) {
  }
  auto const all = events();
  // Stops here on a wrong count, since `front()` and `back()` need a list that is not empty.
  ASSERT_EQ(all.size(), 2000u);
  EXPECT_EQ(all.front().message, "0");
  EXPECT_EQ(all.back().message, "1999");
}

}  // namespace
