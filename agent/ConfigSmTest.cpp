// The session configuration watchers: restarts on new vCenter settings, the update connection on every
// connected transition, and the vShield session taken down with its settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/AgentWorld.h"
#include "agent/ConfigSm.h"
#include "agent/ViConfigSm.h"
#include "agent/ViSessionStatusSm.h"
#include "agent/VsConfigSm.h"
#include "session/SessAgentSm.h"
#include "vshield/VShieldSessionAgentSm.h"

namespace GuestWatch::Test {
namespace {

// Changes the session configuration and the session states under a running agent and checks which
// children the root and ConfigSm then hold. The constructor starts the agent with vCenter settings
// only, so a test that needs vShield enters those settings itself. Notifications act within the
// call that causes them, which is why most checks follow a change without running the loop.
// Replaced objects are held on purpose, to compare them with their successors or to see that they
// were switched off.
struct ConfigSmTest : AgentWorld {
  ConfigSmTest() {
    configure();
    start();
  }
  ConfigSm& config() { return *root()->configSm(); }
  void vCenterStateIs(VmwareVI::SessionState s) { status()->vCenterSessionStatus()->sessionStateIs(s); }
};

TEST_F(ConfigSmTest, NewConnectionSettingsEndTheProcessOtherSettingsDoNot) {
  struct Case {
    char const* what;
    std::function<void(VmwareVI::ViConfig&)> change;
    int exitStatus;
  } const cases[] = {
      {"url", [](VmwareVI::ViConfig& c) { c.urlIs("sim:vcenter-b"); }, 0},
      {"username", [](VmwareVI::ViConfig& c) { c.usernameIs("root"); }, 0},
      {"password", [](VmwareVI::ViConfig& c) { c.passwordIs("other"); }, 0},
      {"caFile", [](VmwareVI::ViConfig& c) { c.caFileIs("/etc/ssl/vcenter-ca.pem"); }, 0},
      {"insecureSkipVerify", [](VmwareVI::ViConfig& c) { c.insecureSkipVerifyIs(true); }, 0},
      {"autoVlan", [](VmwareVI::ViConfig& c) { c.autoVlanIs(true); }, kNoExit},
      {"allowedVlans", [](VmwareVI::ViConfig& c) { c.allowedVlansIs("1-100"); }, kNoExit},
  };
  VmwareVI::ViConfig::Ptr const viConfig = sessionConfig()->entityPtr<VmwareVI::ViConfig>("viConfig");
  // The settings object is changed in place, not entered again. Because the process end is only
  // thrown, one agent serves all the cases, and earlier changes stay in effect for later ones.
  for (Case const& c : cases) EXPECT_EQ(exitStatusOf([&] { c.change(*viConfig); }), c.exitStatus) << c.what;
}

TEST_F(ConfigSmTest, RemovingAndAddingViConfigAgainDoesNotEndTheProcess) {
  ViConfigSm::Ptr const first = config().viConfigSm();
  ASSERT_TRUE(first);
  EXPECT_EQ(exitStatusOf([&] { sessionConfig()->entityDel("viConfig"); }), kNoExit);
  EXPECT_FALSE(config().viConfigSm());
  // The test still holds the deleted watcher, so it must have been switched off and not merely
  // released.
  EXPECT_FALSE(first->hasNotificationActive());

  // The same settings entered again build a new watcher; they do not count as a change of the old
  // ones.
  EXPECT_EQ(exitStatusOf([&] { viConfigIs(); }), kNoExit);
  ViConfigSm::Ptr const second = config().viConfigSm();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->viSessionStatusSm()->inputs().viSessionStatus, status()->vCenterSessionStatus());
}

TEST_F(ConfigSmTest, EveryConnectedTransitionOpensANewUpdateConnection) {
  EXPECT_FALSE(root()->updateSessAgentSm());
  vCenterStateIs(VmwareVI::kSessionConnected);
  SessAgentSm::Ptr const first = root()->updateSessAgentSm();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->inputs().instance, "UpdateThread");
  EXPECT_EQ(first->inputs().sessionStatus->name(), "UpdateSessionStatus");
  // The 1000.0 that AgentWorld gives its TestLoop; this test does not advance the time.
  EXPECT_EQ(first->inputs().soapThread->wakeUpTime(), 1000.0);
  // Held so that the new thread cannot get the old one's address and look like the same object.
  VmwareVI::SoapThread::Ptr const firstThread = first->inputs().soapThread;
  VmwareVI::SessionStatus::Ptr const firstStatus = first->inputs().sessionStatus;

  vCenterStateIs(VmwareVI::kSessionUp);
  // Leaving the connected state keeps the update connection; it is replaced only when the state
  // becomes connected again.
  EXPECT_EQ(root()->updateSessAgentSm(), first);

  vCenterStateIs(VmwareVI::kSessionConnected);
  SessAgentSm::Ptr const second = root()->updateSessAgentSm();
  EXPECT_NE(second, first);
  EXPECT_NE(second->inputs().soapThread, firstThread);
  EXPECT_EQ(second->inputs().sessionStatus->name(), "UpdateSessionStatus");
  EXPECT_NE(second->inputs().sessionStatus, firstStatus);
}

TEST_F(ConfigSmTest, NothingOfTheAgentKeepsAReplacedUpdateConnection) {
  vCenterStateIs(VmwareVI::kSessionConnected);
  VmwareVI::SoapThread::Ptr const firstThread = root()->updateSessAgentSm()->inputs().soapThread;
  vCenterStateIs(VmwareVI::kSessionDown);
  vCenterStateIs(VmwareVI::kSessionConnected);
  // Lets the loop become idle before the references are counted.
  run();
  // The one reference left is the local firstThread.
  EXPECT_EQ(firstThread->references(), 1u);
}

TEST_F(ConfigSmTest, AWatcherMadeWhileConnectedWaitsForTheNextTransition) {
  vCenterStateIs(VmwareVI::kSessionConnected);
  SessAgentSm::Ptr const driver = root()->updateSessAgentSm();
  // Deletes the watcher of the session status along with ViConfigSm, but the update connection
  // belongs to the root and stays.
  sessionConfig()->entityDel("viConfig");
  viConfigIs();
  // The new watcher finds the state already connected. Had it acted on that, a second driver would
  // stand here.
  EXPECT_EQ(root()->updateSessAgentSm(), driver);
}

TEST_F(ConfigSmTest, RemovingVsConfigTakesTheVShieldSessionDownInOrder) {
  vsConfigIs("sim:vshield", "admin", "secret");
  // Held beyond its deletion, so that its queue and its notification flag can still be read below.
  Orb::Ptr<VShieldSessionAgentSm> const driver = root()->vShieldSessionAgentSm();
  ASSERT_TRUE(driver);
  ASSERT_TRUE(config().vsConfigSm());
  status()->vShieldSessionStatusIs("vShield")->sessionStateIs(VmwareVI::kSessionConnected);
  run();  // the first heartbeat
  // Requests must be waiting here, or the zero checked after the removal would prove nothing. They
  // stay queued because the worker threads run none unless asked.
  ASSERT_GT(driver->inputs().restThread->webServiceRequests(), 0u);

  // What the other steps have done when the model is replaced, and when the state goes back to 0.
  struct Probe : Status::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    void onVs() override {
      // ConfigSm deletes the old model before it makes the new one; a call that finds no model is
      // skipped, so only the replacement is counted.
      if (!t->status()->vs()) return;
      EXPECT_EQ(t->status()->vs()->name(), "VS");
      EXPECT_FALSE(t->root()->vShieldSessionAgentSm());
      // The state is reset after the model is replaced, so it still reads connected at this point.
      EXPECT_EQ(t->status()->vShieldSessionStatus()->sessionState(), VmwareVI::kSessionConnected);
      // The settings watcher is deleted last, once the whole session is down.
      EXPECT_TRUE(t->config().vsConfigSm());
      ++seen;
    }
    ConfigSmTest* t = nullptr;
    int seen = 0;
  };
  Orb::Ptr<Probe> const probe(new Probe(status()));
  probe->t = this;
  sessionConfig()->entityDel("vsConfig");

  // Without this, the checks inside the probe would pass unnoticed if it were never called.
  EXPECT_EQ(probe->seen, 1);
  EXPECT_EQ(driver->inputs().restThread->webServiceRequests(), 0u);
  EXPECT_FALSE(driver->hasNotificationActive());
  EXPECT_EQ(status()->vs()->name(), "VS");
  EXPECT_EQ(status()->vs()->vxlanSegments(), 0u);
  EXPECT_EQ(status()->vShieldSessionStatus()->sessionState(), VmwareVI::kSessionDown);
  EXPECT_FALSE(config().vsConfigSm());
}

TEST_F(ConfigSmTest, RemovingVsConfigWithoutADriverStillResetsTheModelAndState) {
  // An empty password leaves the settings incomplete: the watcher exists, but no vShield session
  // is built.
  vsConfigIs("sim:vshield", "admin", "");
  EXPECT_FALSE(root()->vShieldSessionAgentSm());
  // Moves the state away from down, so that the reset can be seen.
  status()->vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionUp);
  sessionConfig()->entityDel("vsConfig");
  EXPECT_EQ(status()->vs()->name(), "VS");
  EXPECT_EQ(status()->vShieldSessionStatus()->sessionState(), VmwareVI::kSessionDown);
  EXPECT_FALSE(config().vsConfigSm());

  // Complete settings still bring up a session after the reset.
  vsConfigIs("sim:vshield", "admin", "secret");
  EXPECT_TRUE(root()->vShieldSessionAgentSm());
}

TEST_F(ConfigSmTest, OtherEntriesAreTracedAndLeftAlone) {
  sessionConfig()->entityIs("VIConfig", "VmwareVI::ViConfig");
  sessionConfig()->entityDel("VIConfig");
  sessionConfig()->entityPtrIs("vsConfig", nullptr);
  // Now there is an object, but it is no VsConfig, so still no watcher is built.
  sessionConfig()->entityIs("vsConfig", "Orb::Dir");
  EXPECT_TRUE(traced("VIConfig entry added"));
  EXPECT_TRUE(traced("VIConfig entry deleted"));
  EXPECT_TRUE(traced("vsConfig subdir added but not instantiated"));
  EXPECT_FALSE(config().vsConfigSm());
  EXPECT_TRUE(config().viConfigSm());
}

TEST_F(ConfigSmTest, StartingWithBothEntriesBuildsBothWatchersAndTheVShieldSession) {
  vsConfigIs("sim:vshield", "admin", "secret");
  // Only the agent goes; the database keeps both entries, so the next start meets them in
  // ConfigSm's first pass and not as changes.
  agent = nullptr;
  start();
  EXPECT_TRUE(config().viConfigSm());
  EXPECT_TRUE(config().viConfigSm()->viSessionStatusSm());
  EXPECT_TRUE(config().vsConfigSm());
  EXPECT_TRUE(root()->vShieldSessionAgentSm());
}

}  // namespace
}  // namespace GuestWatch::Test
