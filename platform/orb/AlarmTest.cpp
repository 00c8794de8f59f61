/*
 * Checks in virtual time that an alarm stays silent until armed and fires once per arming.
 */
#include "platform/orb/Alarm.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/orb/ActivityManager.h"

namespace {

constexpr double kStart = 100.0;

TEST(AlarmTest, FiresOnlyWhenArmedAndOncePerArming) {
  Orb::ActivityManager* loop = Orb::activityManager();
  loop->resetForTest(true, kStart);
  std::vector<double> fired;
  Orb::Alarm::Ptr alarm(new Orb::Alarm([&] { fired.push_back(Orb::now()); }));
  loop->advanceBy(10);
  EXPECT_TRUE(fired.empty());
  // Now is 110, so advancing to 115 passes 112, the time the action reads.
  alarm->timeMinIs(kStart + 12);
  loop->advanceBy(5);
  EXPECT_EQ(fired, std::vector<double>{kStart + 12});
  // Setting never cancels the pending 120, although the loop goes on to 125.
  alarm->timeMinIs(kStart + 20);
  alarm->timeMinIs(Orb::Clock::kNever);
  loop->advanceBy(10);
  EXPECT_EQ(fired.size(), 1u);
  loop->resetForTest(false);
}

}  // namespace
