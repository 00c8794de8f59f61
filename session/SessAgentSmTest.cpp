// The vCenter poll driver in virtual time: first poll, re-arming, requests per session state and
// instance, the stall check and its end, and rebinding of the session status and the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exit.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/SessAgentSm.h"

namespace {

using GuestWatch::SessAgentSm;
using GuestWatch::SessAgentSmInputs;
using Orb::Ptr;

constexpr double kStart = 1000.0;
// Mirrors the limit computed in doPollVcenter; the two must change together, or StallBoundary no
// longer tests the exact edge.
constexpr double kStallLimit = VmwareVI::SOCKET_RECV_TIMEOUT + 60;

// Records every request queued on its thread, as "Type" or "Type/block", in order.
class RequestLog : public VmwareVI::SoapRequestHandler {
 public:
  RequestLog() : SoapRequestHandler("requests") {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    std::string text = request->orbTypeName();
    // The cast gives null for other request types, so only an update check with its block flag set
    // gets the suffix.
    if (auto const check = Orb::ptrCast<VmwareVI::CheckForUpdatesRequest const>(request); check && check->block())
      text += "/block";
    seen.push_back(text);
    // The job does nothing, so no request can change the session state; each test sets the state
    // by hand.
    return [](VmwareVI::Worker&) {};
  }
  std::vector<std::string> seen;
};

struct SessAgentSmTest : ::testing::Test {
  SessAgentSmTest() {
    VmwareVI::WebServiceThread::deterministicIs(true);
    // Turns a process exit into a ProcessExit exception, which StallBoundary catches to read the
    // status.
    Orb::exitHandlerIs(Orb::throwProcessExit);
    thread = VmwareVI::soapThreadFactory(requests);
  }
  ~SessAgentSmTest() override {
    Orb::exitHandlerIs(nullptr);
    VmwareVI::WebServiceThread::deterministicIs(false);
  }

  SessAgentSm::Ptr driver(char const* instance, VmwareVI::SessionState state) {
    status->sessionStateIs(state);
    return GuestWatch::sessAgentSmFactory(
        {.instance = instance, .sessionStatus = status, .soapThread = thread, .clock = clock});
  }
  double timer(SessAgentSm const& sm) const { return sm.reactor<&SessAgentSmInputs::clock>()->timeMin(); }
  static void advanceTo(double t) { Orb::activityManager()->advanceTo(t); }
  static void runLoop() { Orb::activityManager()->runUntilIdle(); }

  // Declared ahead of clock, whose initializer reads the activity manager's clock; members are
  // built in this order.
  Orb::TestLoop testLoop{kStart};
  Ptr<RequestLog> requests{new RequestLog};
  VmwareVI::SoapThread::Ptr thread;
  VmwareVI::SessionStatus::Ptr status = VmwareVI::sessionStatusFactory("CdpSessionStatus");
  Ptr<Orb::Clock const> clock = Orb::activityManager()->config()->clock();
};

TEST_F(SessAgentSmTest, FirstPollRunsAtOnceThenEveryThirtySecondsWhileDown) {
  auto const sm = driver("CdpThread", VmwareVI::kSessionDown);
  EXPECT_TRUE(sm->initialized());
  // Still the initial 0, which shows that the factory has not polled yet.
  EXPECT_EQ(sm->nextPollTime(), 0u);
  EXPECT_TRUE(requests->seen.empty());

  runLoop();
  EXPECT_EQ(requests->seen, std::vector<std::string>{"VmwareVI::ConnectRequest"});
  EXPECT_EQ(sm->nextPollTime(), 30u);
  EXPECT_EQ(timer(*sm), kStart + 30);

  // At the 1030 poll the elapsed time is then 5 s, below even the 60 s that the limit adds to the
  // receive timeout.
  thread->wakeUpTimeIs(kStart + 25);
  advanceTo(kStart + 29.9);
  EXPECT_EQ(requests->seen.size(), 1u);
  advanceTo(kStart + 30);
  EXPECT_EQ(requests->seen.size(), 2u);
  EXPECT_EQ(timer(*sm), kStart + 60);
}

// One row of the table: the driver's instance and session state, then what a single poll must
// leave behind.
struct PollCase {
  char const* instance;
  VmwareVI::SessionState state;
  char const* request;
  Orb::U32 nextPollTime;
  bool stallCheckAfter;
};

TEST_F(SessAgentSmTest, EachPollQueuesTheRequestOfItsStateAndInstance) {
  // The instance matters only while connected: "UpdateThread" in the up state still sends a
  // connect request and keeps its stall check. The comparison is case-sensitive, so "updatethread"
  // is treated like any other name.
  PollCase const cases[] = {
      {"CdpThread", VmwareVI::kSessionDown, "VmwareVI::ConnectRequest", 30, true},
      {"CdpThread", VmwareVI::kSessionUp, "VmwareVI::ConnectRequest", 30, true},
      {"UpdateThread", VmwareVI::kSessionUp, "VmwareVI::ConnectRequest", 30, true},
      {"CdpThread", VmwareVI::kSessionConnected, "VmwareVI::ConnectionStatusRequest", 60, true},
      {"SomeThread", VmwareVI::kSessionConnected, "VmwareVI::ConnectionStatusRequest", 60, true},
      {"updatethread", VmwareVI::kSessionConnected, "VmwareVI::ConnectionStatusRequest", 60, true},
      {"UpdateThread", VmwareVI::kSessionConnected, "VmwareVI::CheckForUpdatesRequest/block", 60, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.instance) + " state " + std::to_string(c.state));
    // The log is shared by all rows, while each driver is released at the end of its pass, so one
    // row's requests do not leak into the next.
    requests->seen.clear();
    auto const sm = driver(c.instance, c.state);
    runLoop();
    EXPECT_EQ(requests->seen, std::vector<std::string>{c.request});
    EXPECT_EQ(sm->nextPollTime(), c.nextPollTime);
    EXPECT_EQ(sm->checkSoapThreadWakeUpTime(), c.stallCheckAfter);
    EXPECT_EQ(timer(*sm), Orb::now() + c.nextPollTime);
  }
}

TEST_F(SessAgentSmTest, ConnectedPollsRepeatEverySixtySecondsWithoutLookingAtTheQueue) {
  auto const sm = driver("UpdateThread", VmwareVI::kSessionConnected);
  runLoop();
  advanceTo(kStart + 59);
  EXPECT_EQ(requests->seen.size(), 1u);
  // Polls fall at 1000, 1060 and 1120. None of the requests is worked off, and the driver queues
  // the next one regardless, so all three are still waiting at the end.
  advanceTo(kStart + 120);
  EXPECT_EQ(requests->seen, std::vector<std::string>(3, "VmwareVI::CheckForUpdatesRequest/block"));
  EXPECT_EQ(thread->webServiceRequests(), 3u);
}

TEST_F(SessAgentSmTest, UpdateThreadDropsTheStallCheckForGood) {
  auto const sm = driver("UpdateThread", VmwareVI::kSessionConnected);
  runLoop();
  EXPECT_FALSE(sm->checkSoapThreadWakeUpTime());

  // The session falls back and the thread never wakes again: connect requests, no exit.
  status->sessionStateIs(VmwareVI::kSessionDown);
  // The poll at 1060 is the first to see the session down, and from there polls come every 30 s.
  // The limit is at least 60 s, so ten limits give 20 or more connect requests, while a check
  // still in force would have ended the process.
  advanceTo(kStart + 60 + 10 * kStallLimit);
  EXPECT_FALSE(sm->checkSoapThreadWakeUpTime());
  EXPECT_EQ(requests->seen.back(), "VmwareVI::ConnectRequest");
  EXPECT_GT(requests->seen.size(), 10u);
}

TEST_F(SessAgentSmTest, StallBoundary) {
  // "CdpThread" never drops the check: a thread that woke exactly the limit ago still passes.
  auto const sm = driver("CdpThread", VmwareVI::kSessionConnected);
  // Elapsed time at the first poll equals the limit, and the comparison is a strict "greater
  // than".
  thread->wakeUpTimeIs(kStart - kStallLimit);
  runLoop();
  EXPECT_EQ(requests->seen.size(), 1u);
  EXPECT_TRUE(sm->checkSoapThreadWakeUpTime());

  // A little longer ends the process before the state is read: the log message, then exit -1.
  thread->wakeUpTimeIs(kStart + 60 - kStallLimit - 0.25);
  // Created after the first poll, so the stall message is the only record expected.
  Orb::LogRecorder log;
  int exitStatus = 0;
  try {
    // The poll at 1060 finds an elapsed time of the limit plus 0.25 s.
    advanceTo(kStart + 60);
  } catch (Orb::ProcessExit const& e) {
    exitStatus = e.status;
  }
  EXPECT_EQ(exitStatus, -1);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].name, Orb::String8("VMWAREVI_COMMUNICATION_ERROR"));
  // The exit comes before the switch on the session state, so the failing poll queues nothing.
  EXPECT_EQ(requests->seen.size(), 1u);
}

// The clock running ten times as fast (a test aid): the receive time-out the limit allows for is the worker's,
// in real time; the 60 s beyond it are the clock's.
TEST_F(SessAgentSmTest, TheStallLimitsReceiveTimeOutStaysRealTimeWhenTheClockRunsFaster) {
  Orb::activityManager()->resetForTest(false);
  Orb::activityManager()->timeScaleIs(10.0);
  auto const sm = driver("CdpThread", VmwareVI::kSessionConnected);
  thread->wakeUpTimeIs(Orb::now() - (10.0 * VmwareVI::SOCKET_RECV_TIMEOUT + 59.0));
  runLoop();
  EXPECT_EQ(requests->seen, std::vector<std::string>{"VmwareVI::ConnectionStatusRequest"});
  EXPECT_TRUE(sm->checkSoapThreadWakeUpTime());
}

TEST_F(SessAgentSmTest, UninitializedDriverIgnoresItsTimer) {
  auto const sm = driver("CdpThread", VmwareVI::kSessionDown);
  // The new driver's timer is already due; clearing the flag before the loop runs makes its first
  // tick stop at the guard in handleClock.
  sm->initializedIs(false);
  runLoop();
  EXPECT_TRUE(requests->seen.empty());
  // The tick was spent without re-arming, so no next wake-up is set.
  EXPECT_EQ(timer(*sm), Orb::Clock::kNever);
  EXPECT_EQ(sm->nextPollTime(), 0u);
}

TEST_F(SessAgentSmTest, NewSessionStatusIsReadAtTheNextPollOnly) {
  auto const sm = driver("CdpThread", VmwareVI::kSessionDown);
  runLoop();
  auto const reactor = sm->reactor<&SessAgentSmInputs::clock>();

  sm->inputIs<&SessAgentSmInputs::sessionStatus>(status);
  auto const connected = VmwareVI::sessionStatusFactory("UpdateSessionStatus");
  connected->sessionStateIs(VmwareVI::kSessionConnected);
  sm->inputIs<&SessAgentSmInputs::sessionStatus>(connected);
  runLoop();
  EXPECT_EQ(sm->inputs().sessionStatus, connected);
  EXPECT_EQ(requests->seen.size(), 1u);
  EXPECT_EQ(timer(*sm), kStart + 30);

  advanceTo(kStart + 30);
  EXPECT_EQ(requests->seen.back(), "VmwareVI::ConnectionStatusRequest");
  EXPECT_EQ(sm->reactor<&SessAgentSmInputs::clock>(), reactor);

  EXPECT_EQ(sm->inputDel<&SessAgentSmInputs::sessionStatus>(), connected);
  EXPECT_EQ(sm->inputs().sessionStatus, nullptr);
  EXPECT_EQ(sm->inputDel<&SessAgentSmInputs::sessionStatus>(), nullptr);
}

TEST_F(SessAgentSmTest, RebindingTheClockPollsAtOnce) {
  auto const sm = driver("CdpThread", VmwareVI::kSessionDown);
  runLoop();
  advanceTo(kStart + 10);

  sm->inputIs<&SessAgentSmInputs::clock>(clock);
  EXPECT_EQ(requests->seen.size(), 1u);

  Ptr<Orb::Clock const> const other(new Orb::Clock("other"));
  sm->inputIs<&SessAgentSmInputs::clock>(other);
  EXPECT_EQ(requests->seen.size(), 2u);
  EXPECT_EQ(sm->inputs().clock, other);
  EXPECT_EQ(timer(*sm), kStart + 10 + 30);
  advanceTo(kStart + 40);
  EXPECT_EQ(requests->seen.size(), 3u);

  EXPECT_EQ(sm->inputDel<&SessAgentSmInputs::clock>(), other);
  advanceTo(kStart + 200);
  EXPECT_EQ(requests->seen.size(), 3u);
}

TEST_F(SessAgentSmTest, SwitchedOffOrZombieDriverDoesNotPollAndAReleasedOneNeverAgain) {
  SessAgentSm::Ptr sm = driver("CdpThread", VmwareVI::kSessionDown);
  sm->hasNotificationActiveIs(false);
  runLoop();
  EXPECT_TRUE(requests->seen.empty());
  sm->hasNotificationActiveIs(true);
  runLoop();
  EXPECT_EQ(requests->seen.size(), 1u);

  sm->orbDoZombieReactors(true);
  advanceTo(kStart + 30);
  EXPECT_EQ(requests->seen.size(), 1u);
  sm->orbDoZombieReactors(false);
  runLoop();
  EXPECT_EQ(requests->seen.size(), 2u);

  auto const reactor = sm->reactor<&SessAgentSmInputs::clock>();
  sm = nullptr;
  EXPECT_EQ(reactor->owner(), nullptr);
  advanceTo(kStart + 300);
  EXPECT_EQ(requests->seen.size(), 2u);
}

TEST_F(SessAgentSmTest, TracesCarryTheInstanceName) {
  // Level 5 is the level at which the driver's GW_TRACE calls are written.
  Orb::traceSettingsIs("GuestWatch/5");
  Orb::TraceCapture capture;
  auto const sm = driver("UpdateThread", VmwareVI::kSessionDown);
  runLoop();
  Orb::traceSettingsIs("");
  std::vector<std::string> texts;
  for (auto const& r : capture.records()) texts.push_back(r.message.stringValue());
  // The order matters too: initialisation is traced while the factory runs, the poll only once the
  // loop does.
  EXPECT_EQ(texts, (std::vector<std::string>{"UpdateThread void GuestWatch::SessAgentSm::handleInitialized()",
                                             "UpdateThread void GuestWatch::SessAgentSm::doPollVcenter()"}));
  // The name comes from GW_TRACE_FILE in the driver's source, not from a path.
  EXPECT_EQ(capture.records()[0].file, Orb::String8("SessAgentSm"));
}

}  // namespace
