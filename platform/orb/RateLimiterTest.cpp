/*
 * Drives the limiter with explicit times, so windows open and close without waiting. One table
 * checks the rules step by step, and a second test fills the limiter with many keys.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/orb/RateLimiter.h"

namespace {

struct Step {
  Orb::U32 key;
  double at;
  bool admitted;
};

struct Case {
  char const* name;
  double interval;
  double burst;
  std::vector<Step> steps;
};

TEST(RateLimiterTest, AdmitsBurstPerKeyAndWindow) {
  Case const cases[] = {
      {"no interval admits all", 0.0, 1.0, {{1, 0, true}, {1, 0, true}, {1, 0.5, true}}},
      {"one per minute",
       60.0,
       1.0,
       {{1, 100, true}, {1, 130, false}, {2, 130, true}, {1, 159.9, false}, {1, 160, true}, {1, 161, false}}},
      {"three per ten seconds", 10.0, 3.0, {{1, 0, true}, {1, 1, true}, {1, 2, true}, {1, 3, false}, {1, 10, true}}},
      {"burst below one counts as one", 10.0, 0.0, {{1, 0, true}, {1, 1, false}}},
      {"time going back opens a window", 60.0, 1.0, {{1, 100, true}, {1, 101, false}, {1, 50, true}}},
  };
  for (auto const& c : cases) {
    // A new limiter per case, as the cases reuse key 1.
    Orb::RateLimiter limiter(c.interval, c.burst);
    for (auto const& s : c.steps)
      EXPECT_EQ(limiter.admit(s.key, s.at), s.admitted) << c.name << ": key " << s.key << " at " << s.at;
  }
}

// With 10000 keys the table is swept at 4096 and again at 8192 entries. No window has closed at
// time 0, so the sweeps must drop nothing, or the refusals at 30 would fail.
TEST(RateLimiterTest, ManyKeysKeepTheirOwnWindows) {
  Orb::RateLimiter limiter(60.0, 1.0);
  for (Orb::U32 k = 0; k < 10000; ++k) ASSERT_TRUE(limiter.admit(k, 0.0));
  for (Orb::U32 k = 0; k < 10000; ++k) ASSERT_FALSE(limiter.admit(k, 30.0)) << k;
  for (Orb::U32 k = 0; k < 10000; ++k) ASSERT_TRUE(limiter.admit(k, 60.0)) << k;
}

}  // namespace
