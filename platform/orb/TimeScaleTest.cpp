/*
 * Runs timeScaleFromEnvironment over a table of settings and checks the returned scale, the loop's
 * scale and the exact text of a refusal. Each case sets the variable and undoes both it and the
 * loop's scale when it ends.
 */
#include "platform/orb/TimeScale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/orb/ActivityManager.h"

namespace {

// Sets GUESTWATCH_TIME_SCALE while it lives; the loop goes back to real time's pace afterwards.
struct Setting {
  explicit Setting(char const* value) {
    if (value)
      setenv(Orb::kTimeScaleVariable, value, 1);
    else
      unsetenv(Orb::kTimeScaleVariable);
  }
  ~Setting() {
    unsetenv(Orb::kTimeScaleVariable);
    // The activity manager is shared by all cases: without this reset, the 100 accepted just
    // before "0" would still be in force when the refused case expects 1.
    Orb::activityManager()->resetForTest(false);
  }
};

TEST(TimeScaleTest, ANumberFromOneToTheMostIsTakenAnythingElseRefusedByName) {
  struct Case {
    char const* value;
    std::optional<double> scale;  // none: refused
  } const cases[] = {
      {nullptr, 1.0}, {"", 1.0},     {"1", 1.0},  {"10", 10.0}, {"2.5", 2.5}, {"100", 100.0}, {"0", {}},   {"0.5", {}},
      {"-10", {}},    {"100.5", {}}, {"1e9", {}}, {"ten", {}},  {"10x", {}},  {"10 ", {}},    {"nan", {}}, {"inf", {}},
  };
  for (auto const& c : cases) {
    Setting const setting(c.value);
    std::string const shown = c.value ? c.value : "(unset)";
    if (c.scale) {
      EXPECT_EQ(Orb::timeScaleFromEnvironment(), *c.scale) << shown;
      EXPECT_EQ(Orb::activityManager()->timeScale(), *c.scale) << shown;
      continue;
    }
    try {
      Orb::timeScaleFromEnvironment();
      ADD_FAILURE() << shown << " taken";
    } catch (std::invalid_argument const& e) {
      // The null value expects a scale, so a refused case always has text to append here.
      EXPECT_EQ(std::string(e.what()),
                std::string("GUESTWATCH_TIME_SCALE=\"") + c.value + "\" refused: a number from 1 to 100 is expected");
    }
    EXPECT_EQ(Orb::activityManager()->timeScale(), 1.0) << shown;
  }
}

}  // namespace
