/*
 * Checks the exit path without ending the test process: the fixture installs a handler that throws
 * the status, and statusOf catches it and returns it. The last test removes the handler and lets a
 * child process really end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

namespace {

struct ExitTest : ::testing::Test {
  void SetUp() override { Orb::exitHandlerIs(Orb::throwProcessExit); }
  void TearDown() override {
    Orb::exitHandlerIs(nullptr);
    Orb::traceSettingsIs("");
  }
};

// Returns -1000 when f comes back normally, a value none of these tests expects as a status.
int statusOf(void (*f)()) {
  try {
    f();
  } catch (Orb::ProcessExit const& e) {
    return e.status;
  }
  return -1000;
}

TEST_F(ExitTest, SeamHandsTheStatusToTheHandler) {
  // The handler gets the full int, so -1 is not cut to the eight bits a parent process would see.
  EXPECT_EQ(statusOf([] { Orb::exitProcess(-1); }), -1);
  EXPECT_EQ(statusOf([] { Orb::exitProcess(0); }), 0);
}

TEST_F(ExitTest, FailedAssertionReportsItsTextAndExits) {
  Orb::traceSettingsIs("GuestWatch/0");
  Orb::TraceCapture capture;
  testing::internal::CaptureStderr();
  // The assertion must stay on the very next line, or the expected line number is wrong.
  int const line = __LINE__ + 1;
  int const status = statusOf([] { GW_ASSERT(1 + 1 == 3, "VI config not found."); });
  std::string const err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, Orb::kAssertionExitStatus);
  EXPECT_NE(err.find("Assertion failed: VI config not found. (ExitTest:" + std::to_string(line)), std::string::npos)
      << err;
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].message, "VI config not found.");
  EXPECT_EQ(capture.records()[0].level, 0u);
  EXPECT_EQ(capture.records()[0].file, "ExitTest");
}

TEST_F(ExitTest, AssertionWithoutTextReportsTheCondition) {
  testing::internal::CaptureStderr();
  // The string literal is a non-null pointer, so the condition stays false while its text lands in
  // the report.
  int const status = statusOf([] { GW_ASSERT(false && "Unexpected session status"); });
  std::string const err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, Orb::kAssertionExitStatus);
  EXPECT_NE(err.find("Assertion failed: false && \"Unexpected session status\""), std::string::npos) << err;
}

TEST_F(ExitTest, HoldingAssertionDoesNothing) {
  int evaluated = 0;
  // The increments show that the macro evaluates its condition exactly once.
  GW_ASSERT(++evaluated == 1, "never");
  GW_ASSERT(++evaluated == 2);
  EXPECT_EQ(evaluated, 2);
}

// Without a handler the process ends with the status, after a flush and before any exit handler.
void endWithBufferedText() {
  // Static, because stderr goes on using the buffer after setvbuf returns.
  static char buffer[256];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  // Would turn the status into 99 if exit handlers ran, so status 3 proves they did not.
  std::atexit([] { _exit(99); });
  std::fputs("still buffered", stderr);
  Orb::exitHandlerIs(nullptr);
  Orb::exitProcess(3);
}

TEST_F(ExitTest, DefaultSeamFlushesThenEndsWithoutTeardown) {
  // The child starts the test binary afresh and runs SetUp again, so endWithBufferedText has to
  // remove the handler itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endWithBufferedText(), testing::ExitedWithCode(3), "still buffered");
}

}  // namespace
