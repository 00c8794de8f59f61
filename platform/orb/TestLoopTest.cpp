/*
 * Queues one task before a TestLoop and one inside it, and checks that neither runs: entry drops
 * the first, exit the second.
 */
#include "platform/orb/TestLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(TestLoopTest, DropsWhatWasQueuedOnEntryAndOnExit) {
  Orb::ActivityManager* const loop = Orb::activityManager();
  int ran = 0;
  loop->post([&] { ++ran; });
  {
    Orb::TestLoop const scope(42.0);
    EXPECT_TRUE(loop->virtualTime());
    EXPECT_EQ(Orb::now(), 42.0);
    loop->runUntilIdle();
    EXPECT_EQ(ran, 0);
    loop->post([&] { ++ran; });
  }
  EXPECT_FALSE(loop->virtualTime());
  loop->runUntilIdle();
  EXPECT_EQ(ran, 0);
}

}  // namespace
