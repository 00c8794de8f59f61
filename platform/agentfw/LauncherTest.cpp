// The launcher: one agent per enable entry, released only after the agent has seen its removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/agentfw/Launcher.h"
#include "platform/agentfw/TestAgent.h"
#include "platform/orb/Exception.h"

namespace {

using AgentTest::journal;
using AgentTest::TestAgent;
using Strings = std::vector<std::string>;

// Drives the launcher through the enable directory alone and runs the loop by hand, so a test can
// look at the state between a notification and the pass it posted.
struct LauncherTest : ::testing::Test, AgentTest::AgentFixture {
  void runLoop() { Orb::activityManager()->runUntilIdle(); }
  Orb::Dir::Ptr enableDir() { return em->getEntity<Orb::Dir>("guestwatch/slice/enable"); }
  // The test agent writes its marker in doMountsComplete and deletes it on seeing its removal, so
  // a marker means that all stages ran.
  bool marker(char const* slice) { return bool(em->getEntity("guestwatch/slice/running/" + std::string(slice))); }

  // The fixture base is built before this member, so the "Test" factory is registered by the time
  // launcherNew checks for it.
  AgentBase::Launcher::Ptr launcher{AgentBase::Launcher::launcherNew(em, "Test")};
};

TEST_F(LauncherTest, AnAddedEnableEntryStartsItsSlicesAgent) {
  ASSERT_TRUE(enableDir());
  runLoop();
  EXPECT_EQ(launcher->agents(), 0u);

  enableDir()->entityIs("abc", "Orb::Dir");
  EXPECT_EQ(launcher->agents(), 0u);  // started on the loop, not inside the notification
  runLoop();
  auto agent = launcher->agent("abc");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->name(), "Test-abc");
  EXPECT_EQ(agent->sliceId(), "abc");
  EXPECT_EQ(journal(), (Strings{"doPreInit abc cell/0 em", "doInit abc cell/0 em", "doMountsComplete abc cell/0 em"}));
  EXPECT_TRUE(marker("abc"));
}

TEST_F(LauncherTest, EntriesPresentBeforeTheLauncherAreStarted) {
  em->entityIs("guestwatch/slice/enable/a", "Orb::Dir");
  em->entityIs("guestwatch/slice/enable/b", "Orb::Dir");
  // Both entries exist before this launcher does, so it has to pick them up by walking the
  // directory and not from a later change.
  auto second = AgentBase::Launcher::launcherNew(em, "Test");
  // Gives up the fixture's launcher; the agents counted below belong to the second one.
  launcher = nullptr;
  runLoop();
  EXPECT_EQ(second->agents(), 2u);
  EXPECT_TRUE(marker("a"));
  EXPECT_TRUE(marker("b"));
}

TEST_F(LauncherTest, TheAgentSeesTheRemovalFirstAndIsReleasedAfterwards) {
  enableDir()->entityIs("abc", "Orb::Dir");
  enableDir()->entityIs("xyz", "Orb::Dir");
  runLoop();
  journal().clear();

  enableDir()->entityDel("abc");
  EXPECT_EQ(journal(), (Strings{"saw removal abc"}));
  EXPECT_FALSE(marker("abc"));
  // Retired but still held: the map lets go of the agent only when the posted pass runs.
  EXPECT_TRUE(launcher->agent("abc"));
  runLoop();
  EXPECT_FALSE(launcher->agent("abc"));
  // The agent's destructor writes the "destroyed" line, so this also shows that nobody else kept a
  // reference.
  EXPECT_EQ(journal(), (Strings{"saw removal abc", "destroyed abc"}));
  EXPECT_TRUE(launcher->agent("xyz"));
  EXPECT_TRUE(marker("xyz"));
}

TEST_F(LauncherTest, AnEntryRemovedAndBackBeforeTheLoopRunsGetsAFreshAgent) {
  enableDir()->entityIs("abc", "Orb::Dir");
  runLoop();
  // Holding the first agent allows its mark to be checked later and keeps its address from being
  // reused, which would spoil the comparison.
  auto first = launcher->agent("abc");
  // The removal marks the agent and the return does not undo that, so the one pass that follows
  // releases it and starts another.
  enableDir()->entityDel("abc");
  enableDir()->entityIs("abc", "Orb::Dir");
  runLoop();
  auto second = launcher->agent("abc");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_TRUE(first->orbMarkedForDeletion());
  EXPECT_TRUE(marker("abc"));  // written again by the new agent
}

TEST_F(LauncherTest, AReplacedEntryKeepsTheRunningAgent) {
  enableDir()->entityIs("abc", "Orb::Dir");
  runLoop();
  auto agent = launcher->agent("abc");
  // Puts another object under the same key: the slice still counts as enabled, so the agent is not
  // retired, and the pass finds it in the map and starts nothing.
  enableDir()->entityPtrIs("abc", Orb::Ptr<Orb::Dir>(new Orb::Dir("abc")));
  runLoop();
  EXPECT_EQ(launcher->agent("abc"), agent);
  EXPECT_FALSE(agent->orbMarkedForDeletion());
}

TEST_F(LauncherTest, ARemovalBeforeTheMountsCompleteKeepsTheAgentFromStarting) {
  // The hook removes the entry at the end of doInit. The agent sets up its own watch only in
  // doMountsComplete, which no longer comes, so the journal has no "saw removal" line.
  AgentTest::afterInit() = [this](TestAgent&) { enableDir()->entityDel("abc"); };
  enableDir()->entityIs("abc", "Orb::Dir");
  runLoop();
  EXPECT_FALSE(launcher->agent("abc"));
  EXPECT_FALSE(marker("abc"));
  EXPECT_EQ(journal(), (Strings{"doPreInit abc cell/0 em", "doInit abc cell/0 em", "destroyed abc"}));
}

// The exception comes from launcherNew itself, without a run of the loop.
TEST_F(LauncherTest, AnUnknownFactoryIsRefusedAtOnce) {
  EXPECT_THROW(AgentBase::Launcher::launcherNew(em, "Nope"), Orb::RangeException);
}

}  // namespace
