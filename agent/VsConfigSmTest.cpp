// The vShield settings watcher: a session started at state 0, the model re-initialised under the
// activity lock at state 1 or 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "agent/AgentWorld.h"
#include "platform/orb/ActivityLock.h"
#include "platform/orb/Exception.h"
#include "vshield/VShieldCallback.h"
#include "vshield/VShieldSessionAgentSm.h"

namespace GuestWatch::Test {
namespace {

// The agent is started first and each test supplies the vShield settings afterwards, so the
// watcher reacts to them while it is running.
struct VsConfigSmTest : AgentWorld {
  VsConfigSmTest() {
    configure();
    start();
  }
  // The activity lock is reached through a global anchor and outlives the fixture; a failure that
  // was injected but not used up must not reach the next test.
  ~VsConfigSmTest() override { Orb::ActivityLockAnchor::lock()->failNextIs(0); }

  Orb::Ptr<VShieldSessionAgentSm> driver() { return root()->vShieldSessionAgentSm(); }
  void vShieldStateIs(VmwareVI::SessionState s) { status()->vShieldSessionStatus()->sessionStateIs(s); }

  // Runs `f` whenever the status's vShield model is replaced by a new one.
  struct ModelProbe : Status::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    void onVs() override {
      // Removing the model can notify too, with vs() empty. Skipping that case makes f run when
      // the new model is set, while the watcher is still inside its locked section.
      if (notifier()->vs() && f) f();
    }
    std::function<void()> f;
  };
  // The caller keeps the returned pointer for as long as it wants to listen.
  Orb::Ptr<ModelProbe> probeModel(std::function<void()> f) {
    Orb::Ptr<ModelProbe> probe(new ModelProbe(status()));
    probe->f = std::move(f);
    return probe;
  }
};

TEST_F(VsConfigSmTest, CompleteSettingsAtStateZeroStartTheVShieldSession) {
  vsConfigIs("sim:vshield", "admin", "secret");
  EXPECT_TRUE(traced("Initialize Vxlan SMs"));
  ASSERT_TRUE(driver());
  EXPECT_EQ(driver()->inputs().vsConfig, sessionConfig()->entityPtr("vsConfig"));
  EXPECT_EQ(driver()->inputs().sessionStatus, status()->vShieldSessionStatus());
  EXPECT_EQ(driver()->inputs().vs, status()->vs());
  EXPECT_EQ(driver()->inputs().vi, agent->vi());
  EXPECT_TRUE(driver()->inputs().restThread);
}

TEST_F(VsConfigSmTest, IncompleteSettingsDoNothingUntilComplete) {
  auto const config = vsConfigIs("sim:vshield", "admin", "");
  vShieldStateIs(VmwareVI::kSessionConnected);
  // The change runs the handler, which returns at the completeness test before it looks at the
  // session state. Without that test, the connected state would lead to the re-initialise trace.
  config->usernameIs("root");
  EXPECT_FALSE(driver());
  EXPECT_FALSE(traced("Re-initialize Vxlan state"));

  // The state goes back to down first, because completing the settings while connected would
  // re-initialise the model and start no driver.
  vShieldStateIs(VmwareVI::kSessionDown);
  config->passwordIs("secret");
  EXPECT_TRUE(driver());
}

TEST_F(VsConfigSmTest, NewSettingsWhileConnectedReinitialiseTheModelAndSendAHeartbeat) {
  auto const config = vsConfigIs("sim:vshield", "admin", "secret");
  Orb::Ptr<VShieldSessionAgentSm> const started = driver();
  VmwareVI::VS::Ptr const model = status()->vs();
  vShieldStateIs(VmwareVI::kSessionConnected);
  run();
  started->inputs().restThread->clearWebServiceRequests();

  config->passwordIs("changed");
  EXPECT_TRUE(traced("Re-initialize Vxlan state"));
  EXPECT_NE(status()->vs(), model);
  EXPECT_EQ(status()->vs()->name(), "vs");
  EXPECT_EQ(driver(), started);
  EXPECT_EQ(started->inputs().restThread->webServiceRequests(), 1u);
  EXPECT_EQ(started->vShieldCallback()->vs(), status()->vs()) << "the VXLAN views read the new model";
  EXPECT_EQ(started->inputs().vs, status()->vs());
}

TEST_F(VsConfigSmTest, EachNewSettingAtStateZeroStartsAgainAndDropsTheEarlierSession) {
  auto const config = vsConfigIs("sim:vshield", "admin", "secret");
  VmwareVI::RestThread::Ptr const firstThread = driver()->inputs().restThread;
  VShieldSessionAgentSm const* const first = driver().ptr();
  config->passwordIs("changed");
  EXPECT_EQ(std::count_if(capture.records().begin(), capture.records().end(),
                          [](auto const& r) { return r.message == "Initialize Vxlan SMs"; }),
            2);
  EXPECT_NE(driver().ptr(), first);
  EXPECT_NE(driver()->inputs().restThread, firstThread);
  run();
  EXPECT_EQ(firstThread->references(), 1u);  // ours only: the earlier session is gone
}

TEST_F(VsConfigSmTest, AThreadThatHoldsTheLockReinitialisesWithoutTakingIt) {
  auto const config = vsConfigIs("sim:vshield", "admin", "secret");
  vShieldStateIs(VmwareVI::kSessionConnected);
  Orb::ActivityLock& lock = *Orb::ActivityLockAnchor::lock();
  // With the lock already held by this thread, the watcher's own attempt returns EDEADLK, which it
  // accepts as held.
  ASSERT_EQ(lock.lock(), 0);
  bool flagDuringWork = false;
  auto const probe = probeModel([&] { flagDuringWork = lock.flag(); });

  config->passwordIs("changed");
  // The flag is set for the work even though the watcher did not take the lock, then put back to
  // its earlier value, false here.
  EXPECT_TRUE(flagDuringWork);
  EXPECT_FALSE(lock.flag());
  EXPECT_EQ(lock.unlock(), 0);  // still ours
}

TEST_F(VsConfigSmTest, TheLockTakenForTheWorkIsReleasedAfterIt) {
  auto const config = vsConfigIs("sim:vshield", "admin", "secret");
  vShieldStateIs(VmwareVI::kSessionConnected);
  Orb::ActivityLock& lock = *Orb::ActivityLockAnchor::lock();
  bool heldDuringWork = false;
  // The probe runs on the watcher's thread, so EDEADLK from a second attempt proves that the lock
  // is held at that moment.
  auto const probe = probeModel([&] { heldDuringWork = lock.lock() == EDEADLK; });
  config->passwordIs("changed");
  EXPECT_TRUE(heldDuringWork);
  // Had the watcher kept the lock, this call would return EDEADLK instead of 0.
  EXPECT_EQ(lock.lock(), 0);
  EXPECT_EQ(lock.unlock(), 0);
}

TEST_F(VsConfigSmTest, ALockThatCannotBeTakenLeavesTheModelAlone) {
  auto const config = vsConfigIs("sim:vshield", "admin", "secret");
  vShieldStateIs(VmwareVI::kSessionUp);
  VmwareVI::VS::Ptr const model = status()->vs();
  // Armed after the setup, so that it strikes the watcher's attempt to take the lock.
  Orb::ActivityLockAnchor::lock()->failNextIs(EINVAL);
  try {
    config->passwordIs("changed");
    FAIL() << "no exception";
  } catch (Orb::ErrnoException const& e) {
    EXPECT_STREQ(e.what(), "Failed to grab lock");
    EXPECT_EQ(e.errnoValue(), EINVAL);
  }
  // The lock is taken before the old model is deleted, so a failure to take it leaves that model
  // in place.
  EXPECT_EQ(status()->vs(), model);
}

TEST_F(VsConfigSmTest, ALockThatCannotBeReleasedIsReported) {
  auto const config = vsConfigIs("sim:vshield", "admin", "secret");
  vShieldStateIs(VmwareVI::kSessionUp);
  Orb::ActivityLock& lock = *Orb::ActivityLockAnchor::lock();
  // Armed from inside the work, when the lock is already taken: set any earlier, the failure would
  // hit lock() and not unlock().
  auto const probe = probeModel([&] { lock.failNextIs(EPERM); });
  try {
    config->passwordIs("changed");
    FAIL() << "no exception";
  } catch (Orb::ErrnoException const& e) {
    EXPECT_STREQ(e.what(), "Failed to release the lock");
  }
  // The flag is restored before the release is tried, so it is right even when the release throws.
  EXPECT_FALSE(lock.flag());
  EXPECT_EQ(lock.unlock(), 0);  // the failed release left it held
}

}  // namespace
}  // namespace GuestWatch::Test
