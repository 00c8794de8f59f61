#pragma once

#include "platform/orb/ActivityManager.h"

namespace Orb {

// Tests: while it lives, the activity loop runs in virtual time from `start`; it starts with no task,
// watch or timer, and what the test left behind is dropped again when it goes (the loop back in real
// time, as a process starts). A fixture makes it before its other members, so they live inside it.
class TestLoop {
 public:
  explicit TestLoop(double start = 0.0) { activityManager()->resetForTest(true, start); }
  ~TestLoop() { activityManager()->resetForTest(false); }
  TestLoop(TestLoop const&) = delete;
  TestLoop& operator=(TestLoop const&) = delete;
};

}  // namespace Orb
