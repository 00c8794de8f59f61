// The supervisor's rules in virtual time, with processes that are only numbers.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "daemon/SliceSupervisor.h"
#include "platform/orb/ActivityManager.h"

namespace Host {
namespace {

// As waitpid encodes it, the exit status sits in the second byte: exited(1) is 256, from which
// WEXITSTATUS gives 1.
int exited(int status) { return status << 8; }
// A signal number in the low bits with nothing above it reads as a death by that signal, without a
// core dump.
int killedBy(int signal) { return signal; }

struct Start {
  std::string slice;
  double at;
};

struct FakeHost : SliceHost {
  // Each start gets a new id, so an unchanged pid proves that a slice was not restarted.
  int nextPid = 100;
  std::vector<Start> starts;
  std::vector<std::pair<int, int>> signals;
  std::vector<int> pings;
  std::set<int> hung;
  // Filled in by begin(), as the supervisor it calls does not exist when the host is made.
  std::function<void(int)> answer;
  std::set<std::string> withState;
  std::vector<std::string> notes;

  int start(std::string const& slice) override {
    // The virtual time is kept so that restartDelay() can measure from it.
    starts.push_back({slice, Orb::now()});
    return nextPid++;
  }
  void signal(int pid, int sig) override { signals.emplace_back(pid, sig); }
  // A process answers at once, from its loop, unless it is hung.
  void ping(int pid) override {
    // Recorded for a hung process too: it is asked but does not answer.
    pings.push_back(pid);
    if (!hung.contains(pid)) answer(pid);
  }
  void slicesWithStateIs(std::set<std::string> const& slices) override { withState = slices; }
  void note(std::string const& line) override { notes.push_back(line); }
};

struct SliceSupervisorTest : ::testing::Test {
  static constexpr double kStart = 1000.0;
  // Declared first, so the loop is reset to virtual time before a supervisor ties its timer to the
  // clock.
  Orb::ActivityManager* loop = [] {
    Orb::activityManager()->resetForTest(true, kStart);
    return Orb::activityManager();
  }();
  FakeHost host;
  std::unique_ptr<SliceSupervisor> supervisor;

  // The host is kept from one call to the next; a test that begins several times replaces it first
  // to get empty records.
  void begin(std::vector<SliceWanted> const& slices, std::set<std::string> withState = {}) {
    host.answer = [this](int pid) { supervisor->alive(pid); };
    supervisor = std::make_unique<SliceSupervisor>(host, std::move(withState));
    supervisor->slicesIs(slices);
  }
  // Looks the pid up at the time of the call, so the slice must have a process then.
  void end(std::string const& slice, int waitStatus) { supervisor->processEnded(supervisor->pid(slice), waitStatus); }
  std::size_t startsOf(std::string const& slice) const {
    return static_cast<std::size_t>(
        std::count_if(host.starts.begin(), host.starts.end(), [&](Start const& s) { return s.slice == slice; }));
  }
  // How long after now the slice is started again, or -1 when not within two minutes.
  double restartDelay(std::string const& slice) {
    std::size_t const before = startsOf(slice);
    double const from = Orb::now();
    // 1200 steps of 0.1 s make two minutes, twice the longest back-off. The delay comes from the
    // recorded start, not from the step that noticed it.
    for (int i = 0; i < 1200 && startsOf(slice) == before; ++i) loop->advanceBy(0.1);
    // Takes the last start of any slice, so no other slice may start in the same step.
    return startsOf(slice) == before ? -1.0 : host.starts.back().at - from;
  }
};

TEST_F(SliceSupervisorTest, CrashBackOffDoublesToAMinuteAndResetsAfterAMinuteOfRunning) {
  begin({{"1", true, "a"}});
  struct Case {
    double runFor;
    int waitStatus;
    double delay;
  } const cases[] = {
      {0.5, killedBy(SIGSEGV), 1},  {0.5, killedBy(SIGSEGV), 2},   {0.5, exited(134), 4},
      {0.5, exited(70), 8},         {0.5, killedBy(SIGKILL), 16},  {0.5, killedBy(SIGSEGV), 32},
      {0.5, killedBy(SIGSEGV), 60}, {59.0, killedBy(SIGSEGV), 60}, {60.0, killedBy(SIGSEGV), 1},
      {0.5, killedBy(SIGSEGV), 2},
  };
  // The rows build on each other. The seventh crash would wait 64 s but is capped at 60; a run of
  // 59 s is too short to reset that, one of 60 s brings the wait back to 1 s, and the next crash
  // waits 2 s.
  for (auto const& c : cases) {
    loop->advanceBy(c.runFor);
    end("1", c.waitStatus);
    EXPECT_NEAR(restartDelay("1"), c.delay, 0.05) << "after a run of " << c.runFor << " s";
  }
}

TEST_F(SliceSupervisorTest, EachEndHasItsRuleAndTouchesNoOtherSlice) {
  struct Case {
    int waitStatus;
    double runFor;
    double delay;  // -1: not restarted
  } const cases[] = {
      {exited(0), 5.0, 0.0},
      {exited(255), 5.0, 0.0},
      {exited(1), 5.0, -1.0},
      {killedBy(SIGSEGV), 5.0, 1.0},
      {exited(134), 5.0, 1.0},
      {exited(2), 5.0, 1.0},
      // A restart asked for at once would spin: it waits like a crash.
      {exited(0), 0.5, 1.0},
      {exited(255), 0.5, 1.0},
  };
  for (auto const& c : cases) {
    host = FakeHost();
    begin({{"1", true, "a"}, {"2", true, "b"}});
    int const other = supervisor->pid("1");
    loop->advanceBy(c.runFor);
    end("2", c.waitStatus);
    // A delay of 0 means that the second start happened inside processEnded(), before the clock
    // moved; otherwise -2 stands in, which no row expects.
    double const delay = c.delay == 0.0 ? (startsOf("2") == 2 ? 0.0 : -2.0) : restartDelay("2");
    EXPECT_NEAR(delay, c.delay, 0.05) << "status " << c.waitStatus;
    EXPECT_EQ(supervisor->pid("1"), other);
    EXPECT_EQ(startsOf("1"), 1u);
    // The end of slice 2 must send no signal to slice 1 either.
    EXPECT_TRUE(host.signals.empty());
  }
}

// A restart asked for (status 0 or 255) within a second of the start waits 1 s, whatever the crashes before
// made of the back-off; the crash after it goes on doubling.
TEST_F(SliceSupervisorTest, RestartAskedForSoonAfterCrashesWaitsOneSecond) {
  begin({{"1", true, "a"}});
  // These four crashes leave the next back-off at 16 s. SIGHUP counts as a crash like any other
  // signal when it ends the process.
  for (double const delay : {1.0, 2.0, 4.0, 8.0}) {
    end("1", killedBy(SIGHUP));
    ASSERT_NEAR(restartDelay("1"), delay, 0.05);
  }
  for (int const status : {0, 255}) {
    // Half a second is less than kFirstBackOff, so neither status gets its restart at once.
    loop->advanceBy(0.5);
    end("1", exited(status));
    EXPECT_NEAR(restartDelay("1"), 1.0, 0.05) << "status " << status;
    EXPECT_EQ(host.notes.back(), "slice 1 exited with status " + std::to_string(status) + ", starting it again in 1 s");
  }
  // Still 16 s: the two restarts asked for in between neither used nor reset the back-off.
  end("1", killedBy(SIGSEGV));
  EXPECT_NEAR(restartDelay("1"), 16.0, 0.05);
}

// Every process is pinged; one that stops answering is killed and, once it has ended, restarted as after a
// crash with the silence in its last end. Before its first answer it has longer, for its state file.
TEST_F(SliceSupervisorTest, ASliceThatStopsAnsweringIsKilledAndRestarted) {
  struct Case {
    char const* what;
    double answersFor;  // from its start, then it hangs
    double killedAfter;
  } const cases[] = {
      {"hung after running a while", 100.0, SliceSupervisor::kAnswerLimit},
      {"hung before its first answer", 0.0, SliceSupervisor::kFirstAnswerLimit},
  };
  for (auto const& c : cases) {
    // A new host also empties the set of hung processes and starts the ids at 100 again.
    host = FakeHost();
    begin({{"1", true, "a"}, {"2", true, "b"}});
    int const one = supervisor->pid("1"), two = supervisor->pid("2");
    // In the first row the pings of 100 s are answered, so the shorter limit applies; in the
    // second no time passes, so no ping has been answered yet.
    loop->advanceBy(c.answersFor);
    host.hung.insert(one);
    double const hung = Orb::now();
    while (host.signals.empty() && Orb::now() - hung < 200) loop->advanceBy(0.1);
    ASSERT_EQ(host.signals, (std::vector<std::pair<int, int>>{{one, SIGKILL}})) << c.what;
    // Silence is only noticed at a ping round, so the kill may be off by up to one period.
    EXPECT_NEAR(Orb::now() - hung, c.killedAfter, SliceSupervisor::kPingPeriod) << c.what;
    // Slice 2 is pinged at the same pace throughout: about 130 / 5 = 26 times in the first row and
    // 120 / 5 = 24 in the second.
    EXPECT_NEAR(static_cast<double>(std::count(host.pings.begin(), host.pings.end(), two)),
                (Orb::now() - hung + c.answersFor) / SliceSupervisor::kPingPeriod, 1.0)
        << c.what;
    EXPECT_TRUE(supervisor->running("1")) << c.what;  // until it has ended
    end("1", killedBy(SIGKILL));
    EXPECT_NEAR(restartDelay("1"), 1.0, 0.05) << c.what;
    // The last end is still shown after the slice has been started again.
    EXPECT_NE(supervisor->dump().find("\"lastEnd\": \"killed by signal 9 (Killed): no answer for "), std::string::npos)
        << supervisor->dump();
    EXPECT_EQ(supervisor->pid("2"), two) << c.what;
    // The kill remains the only signal: slice 2 got none, nor did the new process of slice 1.
    EXPECT_EQ(host.signals.size(), 1u) << c.what;
  }
}

// Slices left to clear (many names in the record) are cleared a few processes at a time.
TEST_F(SliceSupervisorTest, CleanRunsGoAFewAtATime) {
  std::set<std::string> gone;
  for (int i = 0; i < 10; ++i) gone.insert("gone-" + std::to_string(i));
  begin({{"1", true, "a"}}, gone);
  // Starts other than slice 1's are clean runs, counted since the beginning and not only those
  // still under way.
  auto const cleaning = [&] { return host.starts.size() - startsOf("1"); };
  EXPECT_EQ(cleaning(), std::size_t{SliceSupervisor::kCleanRunsAtOnce});
  for (std::size_t done = 0; done < gone.size(); ++done) {
    // Finds the first name with a process, as pid() gives 0 for those waiting or done.
    auto const next = std::find_if(gone.begin(), gone.end(), [&](auto const& name) { return supervisor->pid(name); });
    ASSERT_NE(next, gone.end()) << done << " cleared";
    end(*next, exited(0));
    // Each end lets the next clean run start at once: after the first end 5 have started, after
    // the sixth all 10, and then the count stays.
    EXPECT_EQ(cleaning(), std::min(gone.size(), done + 1 + SliceSupervisor::kCleanRunsAtOnce)) << done << " cleared";
  }
  // Each finished clean run left the record, while slice 1 entered it by being started.
  EXPECT_EQ(host.withState, (std::set<std::string>{"1"}));
  EXPECT_EQ(startsOf("1"), 1u);
}

TEST_F(SliceSupervisorTest, SliceWithoutViConfigWaitsForAReloadThatChangesItsSettings) {
  begin({{"1", true, "a"}, {"2", true, "b"}});
  end("1", exited(1));
  EXPECT_NE(supervisor->dump().find("\"held\""), std::string::npos) << supervisor->dump();
  supervisor->slicesIs({{"1", true, "a"}, {"2", true, "b"}});
  // A reload with the same settings does not release the held slice, even after two minutes.
  EXPECT_EQ(restartDelay("1"), -1.0);
  supervisor->slicesIs({{"1", true, "a2"}, {"2", true, "b"}});
  // The start comes within the call itself, without the clock moving.
  EXPECT_EQ(startsOf("1"), 2u);
  EXPECT_EQ(startsOf("2"), 1u);
}

TEST_F(SliceSupervisorTest, ReloadSignalsTheRunningSlicesStartsNewOnesAndCleansThoseThatGo) {
  begin({{"1", true, "a"}, {"2", true, "b"}, {"3", true, "c"}});
  int const p1 = supervisor->pid("1"), p2 = supervisor->pid("2"), p3 = supervisor->pid("3");
  // Slice 3 is missing from the list instead of disabled, and must be treated like slice 2.
  supervisor->slicesIs({{"1", true, "a"}, {"2", false, "b"}, {"4", true, "d"}});
  // The order is fixed: enabled slices are signalled first, in the order of the list, then the
  // leaving ones by name.
  EXPECT_EQ(host.signals, (std::vector<std::pair<int, int>>{{p1, SIGHUP}, {p2, SIGHUP}, {p3, SIGHUP}}));
  EXPECT_EQ(startsOf("4"), 1u);
  EXPECT_FALSE(supervisor->running("2"));  // no CLI commands go to a slice that is leaving
  // Slice 2 clears its outputs and ends; slice 3 crashes while doing so and gets a clean run after the back-off.
  end("2", exited(0));
  // The crash does not finish the clean run, so slice 3 stays on record until its second process
  // ends with 0.
  end("3", killedBy(SIGSEGV));
  EXPECT_NEAR(restartDelay("3"), 1.0, 0.05);
  end("3", exited(0));
  EXPECT_EQ(startsOf("2"), 1u);
  EXPECT_EQ(host.withState, (std::set<std::string>{"1", "4"}));
  std::string const dump = supervisor->dump();
  EXPECT_EQ(dump.find("\"2\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("\"3\""), std::string::npos) << dump;
}

TEST_F(SliceSupervisorTest, StartGivesACleanRunToSlicesWithStateThatAreNoLongerEnabled) {
  begin({{"1", false, "a"}, {"2", true, "b"}, {"3", false, "c"}}, {"1", "gone"});
  EXPECT_EQ(startsOf("1"), 1u);
  EXPECT_EQ(startsOf("2"), 1u);
  EXPECT_EQ(startsOf("3"), 0u);  // nothing kept, nothing to clear
  EXPECT_EQ(startsOf("gone"), 1u);
  EXPECT_FALSE(supervisor->running("1"));
  end("1", exited(0));
  end("gone", exited(0));
  // Slice 2 was not in the record given to begin(); its start as a normal run put it there.
  EXPECT_EQ(host.withState, (std::set<std::string>{"2"}));
  // The finished clean run removed the record of the slice, so nothing is left to start.
  EXPECT_EQ(restartDelay("1"), -1.0);
}

TEST_F(SliceSupervisorTest, SliceEnabledAgainDuringItsCleanRunRunsAgainAfterIt) {
  begin({{"1", true, "a"}});
  supervisor->slicesIs({{"1", false, "a"}});
  supervisor->slicesIs({{"1", true, "a"}});
  // The clean run's process has not ended, so enabling the slice must not put a second one beside
  // it.
  EXPECT_EQ(startsOf("1"), 1u);
  // Past the first second, so that status 0 leads to a restart at once.
  loop->advanceBy(2);
  // The slice is wanted again, so status 0 now means a restart and not the end of its clean run.
  end("1", exited(0));
  EXPECT_EQ(startsOf("1"), 2u);
  EXPECT_TRUE(supervisor->running("1"));
}

TEST_F(SliceSupervisorTest, TheCauseAndTheEndAreLogged) {
  begin({{"1", true, "a"}});
  // Given before the end, while the pid still belongs to the slice.
  supervisor->causeIs(supervisor->pid("1"), "boom in a handler");
  end("1", exited(70));
  ASSERT_FALSE(host.notes.empty());
  EXPECT_EQ(host.notes.back(), "slice 1 exited with status 70: boom in a handler, starting it again in 1 s");
  loop->advanceBy(1.0);
  end("1", killedBy(SIGSEGV));
  // The earlier cause is used up and does not show again, and this second crash in a row waits 2
  // s.
  EXPECT_EQ(host.notes.back(), "slice 1 killed by signal 11 (Segmentation fault), starting it again in 2 s");
}

TEST_F(SliceSupervisorTest, StopSignalsEveryProcessAndStartsNoneAgain) {
  begin({{"1", true, "a"}, {"2", true, "b"}});
  // Leaves slice 2 in its back-off, without a process, when the stop comes: it gets no signal and
  // its pending start is dropped.
  end("2", killedBy(SIGSEGV));
  int const p1 = supervisor->pid("1");
  supervisor->stop(SIGTERM);
  EXPECT_EQ(host.signals, (std::vector<std::pair<int, int>>{{p1, SIGTERM}}));
  EXPECT_TRUE(supervisor->processesLeft());
  // Status 0 would normally ask for a restart; after stop() the record just goes.
  end("1", exited(0));
  EXPECT_FALSE(supervisor->processesLeft());
  EXPECT_EQ(restartDelay("2"), -1.0);
  EXPECT_EQ(startsOf("1"), 1u);
}

}  // namespace
}  // namespace Host
