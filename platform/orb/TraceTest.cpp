/*
 * Drives the trace macro through this source's own handle, with a capture standing in for standard
 * error. Settings and sinks are process-wide, so the fixture clears the settings and the coverage
 * stream around each test, and a test sets the levels it needs before it traces. The checks then
 * look at whether a message was formatted at all, what its record holds and which sink received
 * it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/orb/Trace.h"

GW_TRACE_FILE("TraceTest");

namespace {

using Orb::TraceRecord;

struct TraceTest : ::testing::Test {
  void SetUp() override { Orb::traceSettingsIs(""); }
  void TearDown() override {
    Orb::traceSettingsIs("");
    // A test's coverage sink may refer to its locals. Clearing it here also covers a test that a
    // failed ASSERT ended before it could do so itself.
    Orb::traceCoverageStreamIs(nullptr);
  }
  Orb::TraceCapture capture;
};

// Throws when evaluated, so a trace that formats its message by mistake cannot go unnoticed.
std::string explode() { throw std::logic_error("a disabled trace was formatted"); }

TEST_F(TraceTest, DisabledTraceIsNeverFormatted) {
  // Level 8 is on for Other only, while this handle belongs to GuestWatch, where levels stop at 6.
  Orb::traceSettingsIs("GuestWatch/0-6,Other/8");
  EXPECT_NO_THROW(GW_TRACE(8, "handleVm " << explode()));
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(TraceTest, EnabledTraceCarriesTextLevelFileLineAndFunction) {
  Orb::traceSettingsIs("GuestWatch/8");
  // The macro records its own line, so the trace must stay directly below this one.
  int const line = __LINE__ + 1;
  GW_TRACE(8, "handleVm " << 1.0 / 3 << " " << 42);
  GW_TRACE(7, "not enabled");
  ASSERT_EQ(capture.records().size(), 1u);
  TraceRecord const& r = capture.records()[0];
  EXPECT_EQ(r.message, "handleVm 0.333333333333 42");
  EXPECT_EQ(r.facility, "GuestWatch");
  EXPECT_EQ(r.level, 8u);
  EXPECT_TRUE(r.enabled);
  EXPECT_EQ(r.file, "TraceTest");
  EXPECT_EQ(r.line, static_cast<Orb::U32>(line));
  EXPECT_EQ(r.function, "TestBody");
}

TEST_F(TraceTest, SettingsReachHandlesOfTheirFacilityBuiltBeforeAndAfter) {
  Orb::TraceHandle before("GuestWatch", false);
  // Built with its flag on but named by no settings, so it has the flag and no level. levelEnabled
  // needs both, as the steps further down show one at a time.
  Orb::TraceHandle other("Other", true);
  Orb::traceSettingsIs("GuestWatch/2-3");
  Orb::TraceHandle after("GuestWatch", false);
  for (auto* h : {&before, &after}) {
    EXPECT_TRUE(h->enabled());
    EXPECT_FALSE(h->levelEnabled(1));
    EXPECT_TRUE(h->levelEnabled(2));
    EXPECT_TRUE(h->levelEnabled(3));
    EXPECT_FALSE(h->levelEnabled(4));
  }
  EXPECT_TRUE(other.enabled()) << "an unnamed facility keeps its own flag";
  EXPECT_FALSE(other.levelEnabled(2));
  other.levelIs(2, true);
  EXPECT_TRUE(other.levelEnabled(2));
  other.enabledIs(false);
  EXPECT_FALSE(other.levelEnabled(2));
  Orb::traceSettingsIs("");
  EXPECT_FALSE(before.enabled());
  EXPECT_FALSE(after.level(2));
}

TEST_F(TraceTest, EnvironmentSettingsApply) {
  ::setenv("GUESTWATCH_TRACE", "GuestWatch/5,GuestWatch/9", 1);
  // Settings are otherwise read from the environment just once, when the registry is built, so the
  // new value counts only after this call. The levels are parsed copies and outlast the unsetenv.
  Orb::traceSettingsFromEnvironment();
  ::unsetenv("GUESTWATCH_TRACE");
  EXPECT_TRUE(traceHandle().levelEnabled(5));
  EXPECT_TRUE(traceHandle().levelEnabled(9));
  EXPECT_FALSE(traceHandle().levelEnabled(6));
}

TEST_F(TraceTest, CoverageStreamFormatsDisabledTracesAndMarksThem) {
  std::vector<TraceRecord> covered;
  Orb::traceCoverageStreamIs([&](TraceRecord const& r) { covered.push_back(r); });
  Orb::traceSettingsIs("GuestWatch/1");
  GW_TRACE(6, "quiet " << 6);
  GW_TRACE(1, "loud");
  ASSERT_EQ(covered.size(), 2u);
  EXPECT_EQ(covered[0].message, "quiet 6");
  EXPECT_FALSE(covered[0].enabled);
  EXPECT_TRUE(covered[1].enabled);
  // The disabled message went to the coverage stream alone.
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].message, "loud");
  Orb::traceCoverageStreamIs(nullptr);
  // With the stream gone, a disabled level is no longer evaluated, so explode() does not run.
  EXPECT_NO_THROW(GW_TRACE(6, explode()));
}

TEST_F(TraceTest, DefaultSinkWritesOneLineToStandardError) {
  Orb::traceSettingsIs("GuestWatch/5");
  // An empty sink selects standard error. The capture's sink is kept and put back before the
  // check.
  Orb::TraceSink const saved = Orb::traceSinkIs(nullptr);
  testing::internal::CaptureStderr();
  int const line = __LINE__ + 1;
  GW_TRACE(5, "hello "
                  << "world");
  std::string const out = testing::internal::GetCapturedStderr();
  Orb::traceSinkIs(saved);
  EXPECT_EQ(out, "GuestWatch/5 TraceTest:" + std::to_string(line) + " TestBody: hello world\n");
}

}  // namespace
