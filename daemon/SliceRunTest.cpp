// A slice's process ends once it has nothing to do; a stale slice gets its agent run once to clear it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "daemon/SliceRun.h"
#include "platform/agentfw/TestAgent.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"

namespace Host {
namespace {

constexpr int kNoExit = -1;

struct SliceRunTest : ::testing::Test, AgentTest::AgentFixture {
  // exitProcess then surfaces as a ProcessExit exception for exitStatusOf, and the test program
  // lives on.
  SliceRunTest() { Orb::exitHandlerIs(Orb::throwProcessExit); }
  ~SliceRunTest() override { Orb::exitHandlerIs(nullptr); }

  Orb::Ptr<Orb::Dir> enable = em->entityIs<Orb::Dir>("guestwatch/slice/enable", "Orb::Dir");
  Orb::Ptr<Orb::Dir> running = em->entityIs<Orb::Dir>(SliceRun::kRunningDir, "Orb::Dir");
  SliceRun::Ptr run;

  // Only adds entries: what an earlier case left must be deleted first.
  void given(bool enabled, bool marked) {
    if (enabled) enable->entityIs("1", "Orb::Dir");
    if (marked) running->entityIs("1", "Orb::Dir");
    run = SliceRun::sliceRunNew(em, Orb::Name("1"), Orb::Name("Test"));
  }
  // Runs the loop after f, because a change of the marker only queues its check; an exit from
  // either place gives its status.
  static int exitStatusOf(std::function<void()> const& f) {
    try {
      f();
      Orb::activityManager()->runUntilIdle();
    } catch (Orb::ProcessExit const& e) {
      return e.status;
    }
    return kNoExit;
  }
  // The space after the 1 keeps a line for a slice such as 10 from matching.
  static bool agentStarted() {
    auto const& j = AgentTest::journal();
    return std::any_of(j.begin(), j.end(), [](std::string const& line) { return line.starts_with("doInit 1 "); });
  }
};

TEST_F(SliceRunTest, AtStartOnlyASliceThatIsNeitherEnabledNorMarkedEndsAndOnlyAStaleOneRunsItsAgent) {
  struct Case {
    bool enabled, marked;
    int exitStatus;
    bool agent;
  } const cases[] = {
      {true, true, kNoExit, false},
      {true, false, kNoExit, false},
      {false, false, 0, false},
      {false, true, kNoExit, true},
  };
  for (auto const& c : cases) {
    // One fixture serves all the rows: without this the second row would still find the marker of
    // the first.
    enable->entityDel("1");
    running->entityDel("1");
    AgentTest::journal().clear();
    given(c.enabled, c.marked);
    EXPECT_EQ(exitStatusOf([&] { run->check(); }), c.exitStatus) << c.enabled << c.marked;
    EXPECT_EQ(agentStarted(), c.agent) << c.enabled << c.marked;
  }
}

TEST_F(SliceRunTest, CleanRunEndsWhenTheMarkerGoesOrTheSliceIsEnabledAgain) {
  given(false, true);
  ASSERT_EQ(exitStatusOf([&] { run->check(); }), kNoExit);
  // Nobody calls check() here; the removal itself must lead to it.
  EXPECT_EQ(exitStatusOf([&] { running->entityDel("1"); }), 0);

  // The exit was only an exception, so the same SliceRun goes on with its cleaner set, and
  // enabling the slice is enough to end it.
  running->entityIs("1", "Orb::Dir");
  ASSERT_EQ(exitStatusOf([&] { run->check(); }), kNoExit);
  enable->entityIs("1", "Orb::Dir");
  EXPECT_EQ(exitStatusOf([&] { run->check(); }), 0);
}

TEST_F(SliceRunTest, RunningSliceEndsOnceDisabledAndUnmarked) {
  given(true, true);
  ASSERT_EQ(exitStatusOf([&] { run->check(); }), kNoExit);
  EXPECT_EQ(exitStatusOf([&] { running->entityDel("1"); }), kNoExit);  // still enabled: a restart's gap
  running->entityIs("1", "Orb::Dir");
  // The agent sees its enable entry go and removes its marker in the same notification.
  EXPECT_EQ(exitStatusOf([&] {
              // Both entries are gone before the loop turns, so the one queued check finds neither
              // and exits with 0.
              enable->entityDel("1");
              running->entityDel("1");
            }),
            0);
  EXPECT_FALSE(agentStarted());
}

}  // namespace
}  // namespace Host
