// The third start-up stage: the enable entry against the running marker, the session configuration
// and the reconciliation of the published status.
#include <gtest/gtest.h>

#include "agent/AgentWorld.h"

namespace GuestWatch::Test {
namespace {

// Checks what one start makes of the state it finds. Each test first lays out enable entry,
// running marker, session configuration and, where needed, an earlier status, because the stage
// reads them once while start() runs the loop. The results are then read back from the same
// directories and from the agent's root. A process end arrives as an exception that exitStatusOf
// turns into a number, so a test can go on to look at what was left behind.
struct AgentStartupTest : AgentWorld {
  // What a previous process left behind: a status for `url` with entries and session states.
  Status::Ptr previousStatus(std::string const& url) {
    Status::Ptr const old = statusDir()->entityIs<Status>(kSlice, "GuestWatch::Status");
    old->prevUrlIs(url);
    old->intfStatusIs("Ethernet1");
    old->portGroupIs("pg");
    old->logicalSwitchIs("ls");
    // A null port group is enough here, as the tests look only at the number of vteps.
    old->vtepIs("dvs-1", PortGroup::PtrConst());
    old->vCenterSessionStatusIs("vCenter")->sessionStateIs(VmwareVI::kSessionConnected);
    old->vShieldSessionStatusIs("vShield")->sessionStateIs(VmwareVI::kSessionConnected);
    // The segment belongs to the model, not to the status itself, so emptying the status leaves it
    // in place.
    old->vsIs("vs")->vxlanSegmentIs("wire-1");
    return old;
  }
  // Returned untyped, so that a test can check the mere presence of the entry or cast it to check
  // its type too.
  Orb::Ptr<Orb::Entity> allowedVlans() { return dir("bridging/input/dynvlan/allowedvlan")->entityPtr(kSessionId); }
  Orb::Ptr<Orb::Entity> vlanIdSet() { return dir("bridging/input/dynvlan/vlan")->entityPtr(kSessionId); }
};

TEST_F(AgentStartupTest, FirstStartPublishesAFreshStatusAndWritesTheRunningMarkerLast) {
  configure();
  // The marker must appear only once the root exists.
  struct MarkerProbe : Orb::Dir::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    // Records whether the root was there at the moment the marker was entered; a look after the
    // run could not tell the order.
    void onEntityPtr(Orb::Name const&) override { rootThen = agent && agent->rootSm(); }
    Agent* agent = nullptr;
    bool rootThen = false;
  };
  // Watches the running directory before the agent exists, so the marker cannot be written unseen.
  Orb::Ptr<MarkerProbe> const probe(new MarkerProbe(runningDir()));
  launch();
  // launch() only queues the stages, so the probe learns of the agent before any of them runs.
  // With start() the marker would be written while the probe's agent is still null.
  probe->agent = agent.ptr();
  run();

  Status::Ptr const s = status();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->vCenterSessionStatus()->name(), "vCenter");
  EXPECT_EQ(s->vShieldSessionStatus()->name(), "vShield");
  EXPECT_EQ(s->soapStatus()->name(), "Soap");
  EXPECT_EQ(s->restStatus()->name(), "Rest");
  EXPECT_EQ(s->vs()->name(), "vs");
  EXPECT_EQ(s->prevUrl(), kUrl);
  EXPECT_TRUE(Orb::ptrCast<Bridging::Input::AllowedVlans>(allowedVlans()));
  EXPECT_TRUE(Orb::ptrCast<Bridging::Input::VlanIdSet>(vlanIdSet()));
  EXPECT_EQ(agent->vi()->name(), "vi");
  EXPECT_EQ(root()->inputs().status, s);
  EXPECT_EQ(root()->inputs().configDir, sessionConfig());
  EXPECT_EQ(root()->inputs().sessionId, kSessionId);
  EXPECT_TRUE(running());
  EXPECT_TRUE(probe->rootThen);
}

TEST_F(AgentStartupTest, RestartWithTheSameUrlReusesTheStatusEmptied) {
  configure();
  // Marker and enable entry together mean a restart; the marker alone would be taken as an unknown
  // state and cleared.
  markRunning();
  Status::Ptr const old = previousStatus(kUrl);
  VmwareVI::SessionStatus::Ptr const vCenter = old->vCenterSessionStatus();
  VmwareVI::VS::Ptr const vs = old->vs();
  start();

  EXPECT_EQ(status(), old);
  EXPECT_EQ(old->intfStatusCount(), 0u);
  EXPECT_EQ(old->portGroups(), 0u);
  // The earlier run's switch is gone; the kept model's segment is published again.
  EXPECT_FALSE(old->logicalSwitch("ls"));
  EXPECT_TRUE(old->logicalSwitch("wire-1"));
  EXPECT_EQ(old->vteps(), 0u);
  EXPECT_EQ(old->vShieldSessionStatus()->sessionState(), VmwareVI::kSessionDown);
  // The start names these children "vCenter" and "vs" again, and a child that already has the name
  // is kept, with its contents.
  EXPECT_EQ(old->vCenterSessionStatus(), vCenter);
  EXPECT_EQ(old->vs(), vs);
  EXPECT_EQ(vs->vxlanSegments(), 1u);
  EXPECT_FALSE(traced("Clearing agent status"));
  EXPECT_TRUE(root());
  EXPECT_TRUE(running());
}

TEST_F(AgentStartupTest, RestartWithAnotherUrlStartsAFreshStatusAndFreshVlanInputs) {
  configure();
  markRunning();
  // Differs from the configured "sim:vcenter-a", so the status and both VLAN inputs are deleted
  // before new ones are made. Holding the old objects keeps their addresses in use, which makes
  // the pointer comparisons below meaningful.
  Status::Ptr const old = previousStatus("sim:vcenter-b");
  Orb::Ptr<Orb::Entity> const oldAllowed =
      dir("bridging/input/dynvlan/allowedvlan")->entityIs(kSessionId, "Bridging::Input::AllowedVlans");
  start();

  EXPECT_TRUE(traced("Clearing agent status"));
  ASSERT_TRUE(status());
  EXPECT_NE(status(), old);
  EXPECT_EQ(status()->prevUrl(), kUrl);
  // With the same URL the model would have kept "wire-1" and the count would be 1.
  EXPECT_EQ(status()->vs()->vxlanSegments(), 0u);
  EXPECT_EQ(status()->vCenterSessionStatus()->sessionState(), VmwareVI::kSessionDown);
  ASSERT_TRUE(allowedVlans());
  EXPECT_NE(allowedVlans(), oldAllowed);
}

TEST_F(AgentStartupTest, AReusedStatusGetsTheChildrenItLacks) {
  configure();
  Status::Ptr const old = statusDir()->entityIs<Status>(kSlice, "GuestWatch::Status");
  old->prevUrlIs(kUrl);
  // Names are case-sensitive: "VS", the name ConfigSm gives the model when the vShield session
  // goes down, is replaced by "vs" at the next start.
  old->vsIs("VS");
  start();
  EXPECT_EQ(status(), old);
  EXPECT_EQ(old->vs()->name(), "vs");
  EXPECT_TRUE(old->vShieldSessionStatus());
  EXPECT_TRUE(old->soapStatus());
}

TEST_F(AgentStartupTest, RunningMarkerWithoutEnableEntryClearsEverythingAndBuildsNothing) {
  viConfigIs();
  markRunning();
  previousStatus(kUrl);
  dir("bridging/input/dynvlan/vlan")->entityIs(kSessionId, "Bridging::Input::VlanIdSet");
  // The stage returns early and the process lives on, without a root and without reading the
  // session configuration.
  EXPECT_EQ(exitStatusOf([&] { start(); }), kNoExit);

  EXPECT_TRUE(traced("Unknown state, clearing status"));
  EXPECT_FALSE(status());
  EXPECT_FALSE(vlanIdSet());
  EXPECT_FALSE(allowedVlans());
  EXPECT_FALSE(running());
  EXPECT_FALSE(agent->rootSm());
  EXPECT_FALSE(agent->vi());
}

TEST_F(AgentStartupTest, AnEnableEntryThatIsNoDirectoryCountsAsAbsentAtStart) {
  viConfigIs();
  markRunning();
  // The start looks the entry up as an Orb::Dir, so an entry of another type gives null and the
  // slice counts as not enabled.
  enableDir()->entityIs(kSlice, "Event::Trigger");
  start();
  EXPECT_TRUE(traced("Unknown state, clearing status"));
  EXPECT_FALSE(agent->rootSm());
}

// Only a marker without an enable entry stops the start; with neither, it goes through to the root
// and the marker.
TEST_F(AgentStartupTest, NeitherMarkerNorEnableEntryStartsFully) {
  viConfigIs();
  start();
  EXPECT_TRUE(root());
  EXPECT_TRUE(running());
}

TEST_F(AgentStartupTest, MissingSessionConfigurationEndsTheProcessWithStatusZero) {
  enable();
  markRunning();
  // With traces off, the text can reach the operator only through std::cerr.
  Orb::traceSettingsIs("");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(exitStatusOf([&] { start(); }), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Session config (abc) not found.\n");
  EXPECT_FALSE(status());
  // The process ends before the marker is touched, so the one set above remains.
  EXPECT_TRUE(running());
}

TEST_F(AgentStartupTest, MissingViConfigEndsTheProcessWithStatusOneBeforeAnythingIsMade) {
  enable();
  // Asking for the directory creates it, empty: the start gets past the first check and fails at
  // "viConfig".
  sessionConfig();
  EXPECT_EQ(exitStatusOf([&] { start(); }), 1);
  EXPECT_TRUE(traced("VI config not found."));
  // The operator learns it with traces off too.
  Orb::traceSettingsIs("");
  ::testing::internal::CaptureStderr();
  // A second agent starts on the same state and fails in the same way, since the first attempt
  // left nothing behind.
  EXPECT_EQ(exitStatusOf([&] { start(); }), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VI config not found.\n");
  EXPECT_FALSE(status());
  EXPECT_FALSE(allowedVlans());
  EXPECT_FALSE(running());
}

}  // namespace
}  // namespace GuestWatch::Test
