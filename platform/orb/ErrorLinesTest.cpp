// Lines for standard error: a pass of the loop writes its lines together, whole and in order.
#include "platform/orb/ErrorLines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exit.h"
#include "platform/orb/TestLoop.h"

namespace {

// Standard error goes to a pipe while it lives; read() takes what has been written so far.
class StandardErrorPipe {
 public:
  StandardErrorPipe() {
    EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
    ::fcntl(fds_[0], F_SETPIPE_SZ, 1 << 20);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fds_[1], STDERR_FILENO);
  }
  ~StandardErrorPipe() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  std::string read() {
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fds_[2];
  int saved_;
};

Orb::LogHandle entry("TESTLINES_ADD_VMENTRY", Orb::LogSeverity::informational, "VM %s added.", "", "", 0.0, 1.0, 0);

std::string line(int i) { return "%TESTLINES-6-ADD_VMENTRY: VM vm-" + std::to_string(i) + " added.\n"; }

TEST(ErrorLinesTest, APassWritesItsLinesWhenItEnds) {
  Orb::TestLoop loop;
  StandardErrorPipe pipe;
  std::string during = "not run";
  Orb::activityManager()->post([&] {
    for (int i = 0; i < 3; ++i) Orb::log(entry, "vm-" + std::to_string(i));
    during = pipe.read();
  });
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(during, "");
  EXPECT_EQ(pipe.read(), line(0) + line(1) + line(2));
}

// Thousands of lines in one pass: many lines a write, none cut, the order kept, and a worker thread's line
// written at once after those waiting.
TEST(ErrorLinesTest, ManyLinesGoOutWholeInOrderAndAnotherThreadsLineAfterThem) {
  Orb::TestLoop loop;
  StandardErrorPipe pipe;
  std::string expected;
  std::string afterWorker;
  Orb::activityManager()->post([&] {
    for (int i = 0; i < 2000; ++i) {
      Orb::log(entry, "vm-" + std::to_string(i));
      expected += line(i);
    }
    std::thread([] { Orb::errorLineWrite("from a worker\n"); }).join();
    expected += "from a worker\n";
    afterWorker = pipe.read();
    Orb::log(entry, "vm-last");
  });
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(afterWorker, expected);
  EXPECT_EQ(pipe.read(), line(-1).replace(line(-1).find("vm--1"), 5, "vm-last"));
}

// Outside a pass a line is written at once; exitProcess writes what a pass still holds.
TEST(ErrorLinesTest, OutsideAPassAtOnceAndTheExitSeamWritesWhatWaits) {
  Orb::TestLoop loop;
  StandardErrorPipe pipe;
  Orb::log(entry, "vm-0");
  EXPECT_EQ(pipe.read(), line(0));
  std::string atExit;
  Orb::exitHandlerIs([&](int status) {
    atExit = pipe.read();
    Orb::throwProcessExit(status);
  });
  Orb::activityManager()->post([&] {
    Orb::log(entry, "vm-1");
    Orb::exitProcess(0);
  });
  EXPECT_THROW(Orb::activityManager()->runUntilIdle(), Orb::ProcessExit);
  Orb::exitHandlerIs(nullptr);
  EXPECT_EQ(atExit, line(1));
}

}  // namespace
