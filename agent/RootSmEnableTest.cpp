// The enable protocol at run time, after a full start.
#include <gtest/gtest.h>

#include "agent/AgentWorld.h"

namespace GuestWatch::Test {
namespace {

struct RootSmEnableTest : AgentWorld {
  // The configuration has to come first, since the root asserts that "viConfig" exists when it is
  // initialised.
  RootSmEnableTest() {
    configure();
    start();
  }
  // True while at least one of the three outputs is left, so only a false result speaks for all of
  // them. The VLAN inputs are keyed by session id, whereas the enable entry and the running marker
  // are keyed by slice id.
  bool outputs() {
    return status() || dir("bridging/input/dynvlan/allowedvlan")->entityPtr(kSessionId) ||
           dir("bridging/input/dynvlan/vlan")->entityPtr(kSessionId);
  }
};

TEST_F(RootSmEnableTest, TheEntryGoingClearsTheOutputsAndTheMarkerAndTheAgentRunsOn) {
  ASSERT_TRUE(outputs());
  ASSERT_TRUE(running());
  enableDir()->entityDel(kSlice);
  EXPECT_TRUE(traced("abc entry deleted"));
  EXPECT_FALSE(status());
  EXPECT_FALSE(dir("bridging/input/dynvlan/allowedvlan")->entityPtr(kSessionId));
  EXPECT_FALSE(dir("bridging/input/dynvlan/vlan")->entityPtr(kSessionId));
  EXPECT_FALSE(running());
  EXPECT_TRUE(root()->guestWatchSessSm());

  // A second report of the same absent entry finds nothing to delete.
  EXPECT_NO_THROW(root()->handleEntityPtr(kSlice));
}

// Handling the removal also deleted the marker, so the returning entry finds none and the handler
// returns before the exit.
TEST_F(RootSmEnableTest, TheEntryBackAfterTheRemovalWasHandledChangesNothing) {
  enableDir()->entityDel(kSlice);
  EXPECT_EQ(exitStatusOf([&] { enable(); }), kNoExit);
  EXPECT_FALSE(running());
  EXPECT_FALSE(outputs());
}

TEST_F(RootSmEnableTest, TheEntrySeenWhileTheMarkerIsStillThereEndsTheProcessWithStatusZero) {
  EXPECT_EQ(exitStatusOf([&] { enableDir()->entityIs(kSlice, "Event::Trigger"); }), 0);
  EXPECT_TRUE(
      traced("Agent was re-enabled before Launcher shutdown the agent. "
             "Shutting down agent and letting Launcher restart agent."));
  // The exit path deletes nothing; outputs and marker are left as they were.
  EXPECT_TRUE(outputs());
  EXPECT_TRUE(running());
}

TEST_F(RootSmEnableTest, EntriesOfOtherSlicesAreIgnored) {
  enableDir()->entityIs("xyz", "Orb::Dir");
  enableDir()->entityDel("xyz");
  EXPECT_TRUE(traced("Ignoring reactor for session xyz"));
  EXPECT_TRUE(outputs());
  EXPECT_TRUE(running());
}

TEST_F(RootSmEnableTest, NothingHappensBeforeTheRootIsInitialized) {
  RootSm::Ptr const fresh(new RootSm(root()->inputs(), agent.ptr()));
  enableDir()->entityDel(kSlice);
  // The started root has handled the removal; the fresh one does nothing with a report of its own.
  markRunning();
  EXPECT_NO_THROW(fresh->handleEntityPtr(kSlice));
  EXPECT_TRUE(running());
}

TEST_F(RootSmEnableTest, TheReplayVisitsEveryEntry) {
  enableDir()->entityIs("xyz", "Orb::Dir");
  runningDir()->entityDel(kSlice);
  root()->handleEntityPtr();
  EXPECT_TRUE(traced("RootSm::handleEnableEntry(abc)"));
  EXPECT_TRUE(traced("Ignoring reactor for session xyz"));
  EXPECT_TRUE(outputs());
}

}  // namespace
}  // namespace GuestWatch::Test
