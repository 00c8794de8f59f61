// The vShield session driver: what it queues on its REST thread and when, and its CLI callback.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Dir.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vshield/VShieldCallback.h"
#include "vshield/VShieldSessionAgentSm.h"

namespace GuestWatch {
namespace {

// Notes every request the driver queues; runs none.
class Recorder : public VmwareVI::RestRequestHandler {
 public:
  using RestRequestHandler::RestRequestHandler;
  // The empty job leaves nothing to run, so a request is noted when it is queued and no server is
  // needed.
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    queued.push_back(Orb::ptrCast<VmwareVI::RestRequest const>(request));
    return {};
  }
  std::vector<VmwareVI::RestRequest::PtrConst> queued;
};

// Holds the driver's inputs and a recording REST thread. The driver is made by make(), not by the
// constructor, so that a test can first set the session state or blank a setting.
struct VShieldSessionAgentSmTest : ::testing::Test {
  VShieldSessionAgentSmTest() {
    // A static switch shared by the whole process, which is why the destructor turns it off again
    // for later tests.
    VmwareVI::WebServiceThread::deterministicIs(true);
    vsConfig->urlIs("sim:vshield");
    vsConfig->usernameIs("admin");
    vsConfig->passwordIs("secret");
  }
  ~VShieldSessionAgentSmTest() override {
    // Dropped by hand so that the driver is gone before the thread mode changes and before the
    // members it was given are destroyed.
    driver = nullptr;
    VmwareVI::WebServiceThread::deterministicIs(false);
  }

  void make() {
    driver = vShieldSessionAgentSmFactory({.vsConfig = vsConfig,
                                           .sessionStatus = sessionStatus,
                                           .vi = vi,
                                           .vs = vs,
                                           .restThread = restThread,
                                           .clock = Orb::activityManager()->config()->clock(),
                                           .cliRequestDir = cliRequestDir,
                                           .cliRequestStatus = cliRequestStatus});
  }
  void advanceTo(double t) { Orb::activityManager()->advanceTo(t); }

  // The names of the requests queued so far.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto const& r : recorder->queued) out.push_back(r->name().stringValue());
    return out;
  }

  // Declared first, so it is built before the objects below and destroyed after them. Its start
  // value is the time origin of the tests: 1000.0 is "now" when a driver is made.
  Orb::TestLoop testLoop{1000.0};
  VmwareVI::VsConfig::Ptr vsConfig{new VmwareVI::VsConfig("vsConfig")};
  VmwareVI::SessionStatus::Ptr sessionStatus{new VmwareVI::SessionStatus("vShield")};
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  VmwareVI::VS::Ptr vs{new VmwareVI::VS("vs")};
  // Must stand before restThread, whose initialiser takes it.
  Orb::Ptr<Recorder> recorder{new Recorder("recorder")};
  VmwareVI::RestThread::Ptr restThread{VmwareVI::restThreadFactory(recorder)};
  Orb::Dir::Ptr cliRequestDir{new Orb::Dir("commandRequest")};
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus{new ::Agent::AgentCommandRequestStatus("status")};
  VShieldSessionAgentSm::Ptr driver;
};

using Names = std::vector<std::string>;

TEST_F(VShieldSessionAgentSmTest, AKeepAliveGoesAtTheFirstPassAndEveryFiveSeconds) {
  make();
  // Making the driver queues nothing by itself; the keep-alive that is already due goes when the
  // loop first runs, even though the clock still stands at 1000.
  EXPECT_TRUE(recorder->queued.empty());
  advanceTo(1000.0);
  ASSERT_EQ(names(), (Names{"HeartBeat"}));
  EXPECT_EQ(recorder->queued[0]->resourcePath(), "/api/2.0/global/heartbeat");
  EXPECT_EQ(recorder->queued[0]->dataType(), VmwareVI::VsDataType::heartBeat);
  EXPECT_EQ(recorder->queued[0]->requestType(), VmwareVI::RestRequestType::get);
  advanceTo(1004.9);
  EXPECT_EQ(names().size(), 1u);
  // Passes at 1005 and 1010 add two to the one at 1000. The step to 1004.9 before it shows that
  // the period is not cut short.
  advanceTo(1010.0);
  EXPECT_EQ(names(), (Names{"HeartBeat", "HeartBeat", "HeartBeat"}));
}

TEST_F(VShieldSessionAgentSmTest, WhileConnectedTheConfigurationIsReadAfterFifteenSecondsThenEveryThirty) {
  sessionStatus->sessionStateIs(VmwareVI::kSessionConnected);
  vsConfig->passwordIs("");  // no keep-alives: only the batches are queued
  make();
  advanceTo(1014.9);
  EXPECT_TRUE(recorder->queued.empty());
  advanceTo(1015.0);
  ASSERT_EQ(names(), (Names{"Sychronize"}));
  // The recorder keeps plain request pointers, so the batch has to be cast back before its members
  // can be read.
  auto const batch = Orb::ptrCast<VmwareVI::BatchedRestRequest const>(recorder->queued[0]);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->dataType(), VmwareVI::VsDataType::synchronize);
  // The list is written out here and compared index by index, so a changed order in the driver
  // fails as well as a changed name, type or path.
  struct Member {
    char const* name;
    VmwareVI::VsDataType dataType;
    char const* path;
  } const expected[] = {
      {"Cluster", VmwareVI::VsDataType::cluster, "/api/2.0/vdn/map/cluster"},
      {"MulticastAddressRange", VmwareVI::VsDataType::multicastAddressRange, "/api/2.0/vdn/config/multicasts"},
      {"NetworkScope", VmwareVI::VsDataType::networkScope, "/api/2.0/vdn/scopes"},
      {"VniRange", VmwareVI::VsDataType::vniRange, "/api/2.0/vdn/config/segments"},
      {"VxlanSegment", VmwareVI::VsDataType::vxlanSegment, "/api/2.0/vdn/virtualwires"},
  };
  ASSERT_EQ(batch->restRequests().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    auto const& member = batch->restRequests()[i];
    EXPECT_EQ(member->name(), expected[i].name);
    EXPECT_EQ(member->dataType(), expected[i].dataType);
    EXPECT_EQ(member->requestType(), VmwareVI::RestRequestType::get);
    EXPECT_EQ(member->resourcePath(), expected[i].path);
  }
  // The second batch is due 30 s after the first, 1015 + 30 = 1045, and not 30 s after the start.
  advanceTo(1044.9);
  EXPECT_EQ(names().size(), 1u);
  advanceTo(1045.0);
  EXPECT_EQ(names().size(), 2u);
}

// A session that is up but not connected gets no batch, though the synchronisation timer passes at
// 1015 and 1045.
TEST_F(VShieldSessionAgentSmTest, NotConnectedOnlyKeepAlivesGo) {
  sessionStatus->sessionStateIs(VmwareVI::kSessionUp);
  make();
  advanceTo(1045.0);
  // One each at 1000, 1005 and so on up to 1045 makes ten; a batch would show as another name.
  EXPECT_EQ(names(), Names(10, "HeartBeat"));
}

TEST_F(VShieldSessionAgentSmTest, IncompleteSettingsStopKeepAlivesButNotTheTimer) {
  vsConfig->passwordIs("");
  make();
  // The passes at 1000, 1005 and 1010 find no password and queue nothing, yet each sets the next
  // one. That is why the restored password takes effect at 1015 without a restart.
  advanceTo(1012.0);
  EXPECT_TRUE(recorder->queued.empty());
  vsConfig->passwordIs("secret");
  advanceTo(1015.0);
  EXPECT_EQ(names(), (Names{"HeartBeat"}));
}

TEST_F(VShieldSessionAgentSmTest, ADirectKeepAliveGoesAtOnceAndMovesTheNextOne) {
  make();
  advanceTo(1005.0);
  advanceTo(1007.0);
  // The timer has sent two by now, at 1000 and 1005, and the direct call is the third. It moves
  // the next one from 1010 to 1007 + 5 = 1012, so 1011.9 still shows three.
  driver->handleHeartBeat();
  EXPECT_EQ(names().size(), 3u);
  advanceTo(1011.9);
  EXPECT_EQ(names().size(), 3u);
  advanceTo(1012.0);
  EXPECT_EQ(names().size(), 4u);
}

TEST_F(VShieldSessionAgentSmTest, StartUpRegistersTheVxlanCallbackWithBothModels) {
  make();
  EXPECT_TRUE(driver->initialized());
  ASSERT_TRUE(driver->cliRequestDirSm());
  EXPECT_TRUE(driver->cliRequestDirSm()->hasNotificationActive());
  // The machine must work on the very directory and status objects passed in, as these comparisons
  // of pointers check.
  EXPECT_EQ(driver->cliRequestDirSm()->inputs().commandDir, cliRequestDir);
  EXPECT_EQ(driver->cliRequestDirSm()->status(), cliRequestStatus);
  auto const callback =
      Orb::ptrCast<VShieldCallback>(driver->cliRequestDirSm()->agentCommandCallback("VShieldCallback"));
  ASSERT_TRUE(callback);
  EXPECT_EQ(callback, driver->vShieldCallback());
  EXPECT_EQ(callback->name(), "GuestWatch");
  EXPECT_EQ(callback->vi(), vi);
  EXPECT_EQ(callback->vs(), vs);
}

TEST_F(VShieldSessionAgentSmTest, StartUpIsTracedAndGoesOnAfterAFailingSigpipeQuery) {
  // Makes the signal query fail in the way sigaction does, with -1 and errno set. The call hands
  // back the former function, which is put back below so that other tests are not affected.
  auto const before = VmwareVI::sigactionQueryIs([](int, struct sigaction const*, struct sigaction*) {
    errno = EINVAL;
    return -1;
  });
  Orb::TraceCapture traces;
  // Tracing is on only around make(), so the keep-alives further down cannot add to the expected
  // records.
  Orb::traceSettingsIs("GuestWatch/5-6");
  make();
  Orb::traceSettingsIs("");
  VmwareVI::sigactionQueryIs(before);
  // The failure is the agent's, traced as its own source file's.
  std::vector<std::tuple<Orb::U32, std::string, std::string>> traced;
  for (auto const& r : traces.records()) traced.emplace_back(r.level, r.file.stringValue(), r.message.stringValue());
  // "Invalid argument" is the system's text for EINVAL, which ties the trace to the stubbed
  // failure.
  EXPECT_EQ(traced, (std::vector<std::tuple<Orb::U32, std::string, std::string>>{
                        {5, "VShieldSessionAgentSm", "void GuestWatch::VShieldSessionAgentSm::handleInitialized()"},
                        {6, "VShieldSessionAgentSm", "Error setting signal action: Invalid argument"}}));
  // The machine and the callback exist despite the failure, and the timers run as usual.
  ASSERT_TRUE(driver->cliRequestDirSm());
  EXPECT_EQ(driver->cliRequestDirSm()->agentCommandCallback("VShieldCallback"), driver->vShieldCallback());
  advanceTo(1012.0);
  EXPECT_EQ(names().size(), 3u);  // keep-alives at 1000, 1005 and 1010
}

TEST_F(VShieldSessionAgentSmTest, SwitchedOffTheTimersWait) {
  make();
  advanceTo(1000.0);
  // Switching the driver off reaches its child machine as well, as the next line checks.
  driver->hasNotificationActiveIs(false);
  EXPECT_FALSE(driver->cliRequestDirSm()->hasNotificationActive());
  advanceTo(1020.0);
  EXPECT_EQ(names().size(), 1u);
  driver->hasNotificationActiveIs(true);
  // The clock stays at 1020. The keep-alive overdue since 1005 goes once; the passes missed at
  // 1010, 1015 and 1020 are not made up for, so the total is two and not five.
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(names().size(), 2u);
}

TEST(VShieldCallbackTest, ModelsNotifyOnlyWhenTheyChange) {
  // Counts notifications for each model separately, so that a change of one reported as a change
  // of the other would show.
  struct Counter : VShieldCallback::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    void onVi() override { ++vis; }
    void onVs() override { ++vss; }
    int vis = 0;
    int vss = 0;
  };
  VShieldCallback::Ptr const callback = vShieldCallbackFactory("GuestWatch", "VShieldCallback");
  Orb::Ptr<Counter> const counter(new Counter(callback));
  VmwareVI::VI::Ptr const vi(new VmwareVI::VI("vi"));
  VmwareVI::VS::Ptr const vs(new VmwareVI::VS("vs"));
  callback->viIs(vi);
  // Setting the same pointer again must not notify; the counts below stay at one.
  callback->viIs(vi);
  callback->vsIs(vs);
  callback->vsIs(vs);
  EXPECT_EQ(counter->vis, 1);
  EXPECT_EQ(counter->vss, 1);
  EXPECT_EQ(callback->commandType(), "VShieldCallback");
  EXPECT_EQ(callback->attributeString(VShieldCallback::kVsAttr), "vs");
}

}  // namespace
}  // namespace GuestWatch
