// guestwatchd while a slice's process hangs, while signals rain on a slice's process as it starts, and with
// a spoiled record of the slices that have state: the supervisor notices, restarts and clears as it should,
// and the slice serves again.
#include <gtest/gtest.h>
#include <jansson.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "daemon/SliceSupervisor.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

struct SliceFaultsTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // Slice 1 as the supervisor shows it.
  json_t const* slice(char const* key) const {
    shown_ = parse(daemon.processes());
    return field(shown_, {"slices", "1", key});
  }
  long long pid() const { return json_integer_value(slice("pid")); }
  long long starts() const { return json_integer_value(slice("starts")); }
  std::string lastEnd() const { return textOf(slice("lastEnd")); }
  void startConnected() {
    daemon.start();
    ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
  }

 private:
  mutable Json shown_;
};

// The answer's bound is real time, whatever the daemon's clock: on the clock that runs faster than real time
// the stopped slice is still given its whole bound of real time since its last answer (which may be a ping
// period before the stop, when a ping was under way).
TEST_F(SliceFaultsTest, AStoppedSliceIsKilledAndRestarted) {
  startConnected();
  // Past its first answers: until then it has longer (it reads its state file first).
  std::this_thread::sleep_for(
      std::chrono::duration<double>(daemon.realSeconds(2 * Host::SliceSupervisor::kPingPeriod)));
  long long const stopped = pid();
  auto const at = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(static_cast<pid_t>(stopped), SIGSTOP), 0);
  constexpr double kLimit = Host::SliceSupervisor::kAnswerLimit;
  ASSERT_TRUE(daemon.waitFor([&] { return pid() != stopped && pid() != 0; }, RealSeconds{kLimit + 30.0}))
      << daemon.processes() << daemon.log();
  EXPECT_GE(std::chrono::steady_clock::now() - at,
            std::chrono::duration<double>(kLimit - Host::SliceSupervisor::kPingPeriod));
  std::smatch silence;
  std::string const end = lastEnd();
  ASSERT_TRUE(std::regex_match(end, silence, std::regex(R"(killed by signal 9 \(Killed\): no answer for ([0-9]+) s)")))
      << end;
  EXPECT_GE(std::stoi(silence[1]), kLimit);
  EXPECT_EQ(daemon.logCount("guestwatchd: slice 1 gave no answer for "), 1u) << daemon.log();
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
  EXPECT_EQ(starts(), 2);
}

// A reload storm while the slice's process is restarted after a crash: each reload signals it, from its
// first moments on. It takes every SIGHUP as a reload; none ends it.
TEST_F(SliceFaultsTest, SighupStormAtASlicesStart) {
  startConnected();
  std::atomic<bool> storming = true;
  std::thread storm([&] {
    while (storming) {
      kill(daemon.pid(), SIGHUP);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  long long const crashed = pid();
  kill(static_cast<pid_t>(crashed), SIGKILL);
  // The restart after the crash's 1 s, and room for the restarts a SIGHUP at the start would cause.
  std::this_thread::sleep_for(std::chrono::duration<double>(daemon.realSeconds(30.0)));
  storming = false;
  storm.join();
  EXPECT_EQ(daemon.logCount("killed by signal 1 (Hangup)"), 0u) << daemon.log();
  EXPECT_EQ(starts(), 2) << daemon.processes();
  EXPECT_EQ(lastEnd(), "killed by signal 9 (Killed)");
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
}

// The record names slices that cannot be (empty, with a "/") and many that are gone: the first are left
// out, the others cleared a few processes at a time.
TEST_F(SliceFaultsTest, SpoiledRecordOfTheSlicesWithState) {
  constexpr int kGone = 60;
  std::string names = R"("", "a/b", "../../etc/x", "1")";
  for (int i = 0; i < kGone; ++i) names += ", \"gone-" + std::to_string(i) + "\"";
  std::ofstream(daemon.stateFile()) << R"({"slicesWithState": [)" << names << "]}\n";
  auto const cleared = [&] {
    return json_array_size(field(parse(readFile(daemon.stateFile())), {"slicesWithState"})) == 1u;
  };
  // The most processes at once, sampled often: a clean run that finds nothing to clear is short.
  std::atomic<std::size_t> most = 0;
  std::atomic<bool> sampling = true;
  std::thread sampler([&] {
    while (sampling) {
      most = std::max(most.load(), daemon.processCount());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  daemon.start();
  bool const done = daemon.waitFor(cleared, 120.0);
  sampling = false;
  sampler.join();
  ASSERT_TRUE(done) << readFile(daemon.stateFile()) << daemon.log();
  EXPECT_EQ(readFile(daemon.stateFile()), "{\n  \"slicesWithState\": [\n    \"1\"\n  ]\n}\n");
  EXPECT_EQ(daemon.logCount(", its outputs are cleared"), std::size_t{kGone}) << daemon.log();
  // The launcher, the supervisor, slice 1 and the clean runs.
  EXPECT_LE(most, 3u + Host::SliceSupervisor::kCleanRunsAtOnce);
  EXPECT_GE(most, 3u);
  for (char const* left : {R"(the slice "", whose name is missing)", R"(the slice "a/b", whose name must not)",
                           R"(the slice "../../etc/x", whose name must not)"})
    EXPECT_EQ(daemon.logCount(left), 1u) << left << "\n" << daemon.log();
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
  Json const slices = parse(daemon.processes());
  EXPECT_EQ(json_object_size(field(slices, {"slices"})), 1u) << daemon.processes();
}

}  // namespace
}  // namespace EndToEnd
