/*
 * Tests the process-wide activity loop with a socket pair, small reactors and worker threads. The
 * fixture's TestLoop is given the start time, and the tests that need real time switch over with
 * resetForTest(false). Handlers mostly note what ran in `seen`, and the tests compare that list
 * after one pass or after running until idle. Since the loop is shared, whatever a test changes in
 * it or in the exit handler must not reach the next one.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"
#include "platform/orb/TestLoop.h"

namespace {

using Orb::Ptr;

// The tests give their timer times as offsets from this start.
constexpr double kStart = 500.0;

struct ActivityManagerTest : ::testing::Test {
  // The loop watches the first descriptor; the test acts as the peer on the second.
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  void TearDown() override {
    // Some tests make a failed assertion throw; the default must be back before the next test.
    Orb::exitHandlerIs(nullptr);
    close(fds[0]);
    close(fds[1]);
  }
  void send(char const* text) { ASSERT_EQ(write(fds[1], text, 1), 1); }
  std::string receive() {
    char c;
    // Takes one byte per call, so with two bytes sent the descriptor stays readable and its
    // handler has to run twice.
    return read(fds[0], &c, 1) == 1 ? std::string(1, c) : std::string();
  }

  Orb::TestLoop testLoop{kStart};
  Orb::ActivityManager* loop = Orb::activityManager();
  int fds[2] = {-1, -1};
  std::vector<std::string> seen;
};

// A reactor on the loop's clock that runs the given action. As the tests below rely on, it fires
// once after its creation, before any time is set.
struct Timer : Orb::Clock::NotifieeConst {
  explicit Timer(std::function<void()> action)
      : NotifieeConst(Orb::activityManager()->config()->clock()), f(std::move(action)) {}
  void onTime() override { f(); }
  std::function<void()> f;
};

// A reactor whose whole-collection replay is visible.
struct Replayer : Orb::NotifieeBase {
  Replayer(Ptr<Orb::Entity const> const& e, std::function<void()> action) : NotifieeBase(1), f(std::move(action)) {
    orbBind(e);
  }
  void orbReplayCollections() override { f(); }
  std::function<void()> f;
};

TEST_F(ActivityManagerTest, TasksPostedByAnotherThreadRunOnTheLoopInOrder) {
  // The vectors need no lock: the worker just posts, and the tasks that fill them run on the
  // test's thread.
  std::vector<int> ran;
  std::vector<std::thread::id> where;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      loop->post([&, i] {
        ran.push_back(i);
        where.push_back(std::this_thread::get_id());
      });
  });
  worker.join();
  // The worker has ended, yet nothing ran, because no pass has been made so far.
  EXPECT_TRUE(ran.empty());
  loop->runUntilIdle();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
  for (auto id : where) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(ActivityManagerTest, PostWakesALoopWaitingInRealTime) {
  loop->resetForTest(false);
  bool ran = false;
  auto const started = std::chrono::steady_clock::now();
  std::thread worker([&] { loop->post([&] { ran = true; }); });
  while (!ran && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) loop->runOnce(20.0);
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(ActivityManagerTest, StopFromAnotherThreadEndsRun) {
  loop->resetForTest(false);
  // The stop may come before run() or during its wait; run() must return in both cases.
  std::thread worker([&] { loop->stop(); });
  loop->run();
  worker.join();
  loop->post([&] { seen.push_back("task"); });
  // The flag is looked at between passes, so the task queued behind this one still runs.
  loop->post([&] { loop->stop(); });
  loop->post([&] { seen.push_back("after stop"); });
  loop->run();
  EXPECT_EQ(seen, (std::vector<std::string>{"task", "after stop"})) << "the pass runs to its end";
}

TEST_F(ActivityManagerTest, PassDeliversReplaysThenDescriptorsThenTasksThenTimers) {
  Ptr<Orb::Entity> entity(new Orb::Entity("e"));
  Ptr<Timer> timer(new Timer([&] { seen.push_back("timer"); }));
  // The work is set up in another order than the one expected, so the result cannot come from the
  // order of the calls.
  loop->post([&] { seen.push_back("task"); });
  loop->fdWatchIs(fds[0], [&] { seen.push_back("fd " + receive()); });
  send("x");
  Ptr<Replayer> replayer(new Replayer(entity, [&] { seen.push_back("replay"); }));
  EXPECT_TRUE(loop->runOnce(0.0));
  EXPECT_EQ(seen, (std::vector<std::string>{"replay", "fd x", "task", "timer"}));
  // All four kinds of work are used up by the first pass.
  EXPECT_FALSE(loop->runOnce(0.0));
}

TEST_F(ActivityManagerTest, WorkQueuedByAPassWaitsForTheNextPass) {
  loop->post([&] {
    seen.push_back("first");
    loop->post([&] { seen.push_back("second"); });
  });
  // A task that posts again cannot hold the pass; its follow-up is left for the next one.
  loop->runOnce(0.0);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ActivityManagerTest, TaskThatThrowsLeavesTheOthersQueued) {
  loop->post([] { throw std::runtime_error("boom"); });
  loop->post([&] { seen.push_back("next"); });
  // The exception ends the pass at the first task. That task is gone from the queue, while the
  // second is still there and runs later.
  EXPECT_THROW(loop->runOnce(0.0), std::runtime_error);
  EXPECT_TRUE(seen.empty());
  loop->runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"next"});
}

TEST_F(ActivityManagerTest, DescriptorWatchRunsWhileReadableUntilRemoved) {
  loop->fdWatchIs(fds[0], [&] { seen.push_back("a " + receive()); });
  send("1");
  send("2");
  loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"a 1", "a 2"}));
  // A second watch on the same descriptor takes the place of the first, so the next byte is
  // reported by "b" alone.
  loop->fdWatchIs(fds[0], [&] { seen.push_back("b " + receive()); });
  send("3");
  loop->runUntilIdle();
  EXPECT_EQ(seen.back(), "b 3");
  loop->fdWatchDel(fds[0]);
  send("4");
  loop->runUntilIdle();
  EXPECT_EQ(seen.size(), 3u);
  // The byte is still in the socket, so it was the missing watch, not missing data, that kept the
  // handler from running.
  EXPECT_EQ(receive(), "4");
}

TEST_F(ActivityManagerTest, WriteWatchRunsWhileTheDescriptorTakesData) {
  // A full sending side: the watch waits until the peer has read.
  std::string const chunk(65536, 'x');
  // Sends without blocking until the buffers are full and send() fails; the descriptor is then no
  // longer writable.
  while (::send(fds[0], chunk.data(), chunk.size(), MSG_DONTWAIT) > 0) {
  }
  loop->fdWriteWatchIs(fds[0], [&] { seen.push_back("writable"); });
  loop->runUntilIdle();
  EXPECT_TRUE(seen.empty());
  std::vector<char> sink(1 << 16);
  // Empties the peer's side, which makes room for the sender again.
  while (recv(fds[1], sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
  }
  EXPECT_TRUE(loop->runOnce(0.0));
  EXPECT_EQ(seen, std::vector<std::string>{"writable"});
  // Watching for reading replaces the write watch.
  loop->fdWatchIs(fds[0], [&] { seen.push_back("readable " + receive()); });
  // The descriptor could still take data, so a write watch left in place would make this pass
  // report work.
  EXPECT_FALSE(loop->runOnce(0.0));
  ASSERT_EQ(write(fds[1], "r", 1), 1);
  loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"writable", "readable r"}));
}

TEST_F(ActivityManagerTest, HandlerMayRemoveItsOwnWatch) {
  loop->fdWatchIs(fds[0], [&] {
    // The handler goes on using what it captured after its watch is gone, so it has to stay alive
    // until it returns.
    loop->fdWatchDel(fds[0]);
    seen.push_back("once " + receive());
  });
  send("1");
  send("2");
  loop->runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"once 1"});
}

TEST_F(ActivityManagerTest, DescriptorNumberReusedAfterCloseCanBeWatchedAgain) {
  // This watch is not removed before its socket is closed, so the loop still knows the number when
  // the new watch comes.
  loop->fdWatchIs(fds[0], [&] { seen.push_back("old"); });
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  ASSERT_EQ(dup2(other[0], fds[0]), fds[0]);  // closes the watched socket under the same number
  close(other[0]);
  close(fds[1]);
  // From here on send() reaches the new pair, and TearDown() closes it.
  fds[1] = other[1];
  loop->fdWatchIs(fds[0], [&] { seen.push_back("new " + receive()); });
  send("z");
  loop->runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"new z"});
}

TEST_F(ActivityManagerTest, AdvanceRunsTimersInTimeOrderAtTheirTimes) {
  std::vector<double> at;
  auto record = [&] { at.push_back(Orb::now()); };
  Ptr<Timer> late(new Timer(record)), early(new Timer(record)), middle(new Timer(record));
  // Lets each new timer have its first firing, which is then dropped from the list.
  loop->runUntilIdle();
  at.clear();
  // Armed out of order on purpose. Advancing to +4 must fire the timers of +1 and +3, each reading
  // its own time, and leave the one of +5 for the next step.
  late->timeMinIs(kStart + 5);
  early->timeMinIs(kStart + 1);
  middle->timeMinIs(kStart + 3);
  loop->advanceTo(kStart + 4);
  EXPECT_EQ(at, (std::vector<double>{kStart + 1, kStart + 3}));
  EXPECT_EQ(Orb::now(), kStart + 4);
  loop->advanceBy(1);
  EXPECT_EQ(at.back(), kStart + 5);
  loop->advanceTo(kStart);
  EXPECT_EQ(Orb::now(), kStart + 5) << "time never goes back";
}

TEST_F(ActivityManagerTest, LoopThatNeverSettlesEndsThroughTheExitSeam) {
  // Turns the failed assertion into an exception the test can catch instead of the end of the
  // process.
  Orb::exitHandlerIs(Orb::throwProcessExit);
  Ptr<Timer> t;
  // Arms itself for the current time at every firing, so each pass finds work and runUntilIdle()
  // reaches its limit of passes.
  t = new Timer([&] { t->timeMinIs(Orb::now()); });
  try {
    loop->runUntilIdle();
    ADD_FAILURE() << "runUntilIdle returned";
  } catch (Orb::ProcessExit const& e) {
    EXPECT_EQ(e.status, Orb::kAssertionExitStatus);
  }
}

TEST_F(ActivityManagerTest, AdvancingRealTimeIsRefused) {
  Orb::exitHandlerIs(Orb::throwProcessExit);
  loop->resetForTest(false);
  EXPECT_THROW(loop->advanceBy(1), Orb::ProcessExit);
}

TEST_F(ActivityManagerTest, ResetDropsTasksWatchesAndTimers) {
  Ptr<Timer> t(new Timer([&] { seen.push_back("timer"); }));
  loop->post([&] { seen.push_back("task"); });
  loop->fdWatchIs(fds[0], [&] { seen.push_back("fd"); });
  send("x");
  loop->resetForTest(true, kStart);
  // Any task, watch or timer that outlived the reset would run here and show in `seen`.
  loop->advanceBy(10);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(t->timeMin(), Orb::Clock::kNever);
}

// Pages resident now, in KiB.
long residentKiB() {
  long size = 0, resident = 0;
  // The first two numbers of statm are the total and the resident size in pages. With pages of
  // 4096 bytes, 1000 resident pages give 4000 KiB.
  std::ifstream("/proc/self/statm") >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a long pass freed goes back to the system, also when blocks still in use lie between (glibc keeps
// it otherwise). That a short pass leaves the allocator alone is not asserted: the resident size does not
// show it on a machine short of memory. The sanitizers' allocators keep memory their own way.
TEST_F(ActivityManagerTest, WhatALongPassFreedIsGivenBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator does not give memory back when told";
#endif
  constexpr std::size_t kBlocks = 200'000;
  constexpr std::size_t kBlockBytes = 512;
  // 200,000 blocks of 512 bytes are 100,000 KiB, without the allocator's own overhead.
  constexpr long kFreedKiB = kBlocks * kBlockBytes / 1024;
  std::vector<std::unique_ptr<char[]>> kept;
  long const before = residentKiB();
  loop->post([&] {
    // Local to the task, so all blocks not moved to `kept` are freed before the pass measures its
    // length.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
      blocks.emplace_back(new char[kBlockBytes]);
      // Writing to the blocks makes their pages resident; untouched memory might not count.
      std::fill_n(blocks.back().get(), kBlockBytes, 'x');
    }
    // One block in a thousand stays, so the freed memory lies between blocks in use.
    for (std::size_t i = 999; i < kBlocks; i += 1000) kept.push_back(std::move(blocks[i]));
    // Longer than the 100 ms from which a pass counts as long, however fast the machine is.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  });
  loop->runOnce(0.0);
  // The 200 kept blocks are about 100 KiB, so growth below a quarter, 25,000 KiB, leaves ample
  // room for other memory and still shows that most was given back.
  EXPECT_LT(residentKiB() - before, kFreedKiB / 4);
}

}  // namespace
