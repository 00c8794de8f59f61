// guestwatchd with two session slices on two simulated vCenters: one process per slice, so that one
// slice's restart, crash or removal leaves the other alone.
#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <regex>

#include "tests/TestCertificate.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/SavedState.h"

namespace EndToEnd {
namespace {

// The example's session as slice 1, and slice 2 on a second simulated vCenter without vShield.
constexpr char const* kSliceTwo = R"(,
    {
      "slice": "2",
      "vcenter": {"url": "sim:site2-inventory.json", "username": "operator", "passwordFile": "vcenter.password"}
    }
  ])";

struct SlicesTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  // Declared after the daemon because its initializer reads the daemon's configuration file.
  std::string config = readFile(daemon.config());

  void SetUp() override {
    siteTwoUserIs("operator");
    // Matches the last session's brace, the list's bracket and the root's brace at the end of the
    // file. The brace is put back, kSliceTwo adds its session and closes the list, and the last
    // piece closes the root.
    edit(R"(\}\s*\]\s*\}\s*$)", std::string("}") + kSliceTwo + "\n}\n");
    daemon.start();
    ASSERT_TRUE(daemon.waitFor([&] { return connected("1") && connected("2"); }, kConnect)) << daemon.log();
  }
  // The second simulated vCenter: the example's inventory, with its own user.
  void siteTwoUserIs(std::string const& user) const {
    // Starts from the first site's untouched inventory each time, so a later call can set another
    // user.
    std::ofstream(daemon.dir() / "site2-inventory.json") << std::regex_replace(
        readFile(daemon.dir() / "sim-inventory.json"), std::regex(R"("username": "administrator@vsphere.local")"),
        "\"username\": \"" + user + "\"");
  }
  void edit(std::string const& pattern, std::string const& replacement) {
    // A pattern that matches nothing leaves the text as it was without an error; the test then
    // fails only at a later check.
    config = std::regex_replace(config, std::regex(pattern), replacement);
    daemon.configIs(config);
  }

  Json status(std::string const& slice) const {
    return parse(daemon.dump("guestwatch/status/session/" + slice, slice));
  }
  bool connected(std::string const& slice) const {
    Json const s = status(slice);
    return json_integer_value(field(s, {"vCenterSessionStatus", "sessionState"})) == 2 &&
           json_is_true(field(s, {"sessSmInitialized"}));
  }
  double stateChangeTime(std::string const& slice) const {
    return json_number_value(field(status(slice), {"vCenterSessionStatus", "lastStateChangeTime"}));
  }
  long long pid(std::string const& slice) const {
    return json_integer_value(field(parse(daemon.processes()), {"slices", slice.c_str(), "pid"}));
  }
  // How many of slice 2's status, running marker and VLAN inputs its state file holds.
  int leftOfSliceTwo() const {
    Json const state = savedState(daemon.dir() / "state.json.2", "2");
    int left = 0;
    for (auto [dir, entry] : {std::pair{"guestwatch/status/session", "2"},
                              {"guestwatch/slice/running", "2"},
                              {"bridging/input/dynvlan/allowedvlan", "guestwatch-2"},
                              {"bridging/input/dynvlan/vlan", "guestwatch-2"}})
      left += field(state, {"entities", dir, entry}) != nullptr;
    return left;
  }
  bool restarted(std::string const& slice, long long before) const {
    long long const now = pid(slice);
    return now != 0 && now != before && connected(slice);
  }
};

TEST_F(SlicesTest, SliceOptionReachesThatSlicesAgent) {
  EXPECT_NE(daemon.dump("guestwatch/config/session/2/viConfig", "2").find("\"operator\""), std::string::npos);
  // Each process holds only its own slice; without --slice the first enabled slice answers.
  EXPECT_EQ(daemon.dump("guestwatch/config/session/2", "1"), "");
  EXPECT_NE(daemon.dump("guestwatch/config/session/1").find("viConfig"), std::string::npos);
  EXPECT_NE(daemon.dump("agents/2", "2").find("\"vi\""), std::string::npos);
  EXPECT_EQ(daemon.dump("agents/2", "1"), "");
  Json const processes = parse(daemon.processes());
  EXPECT_STREQ(json_string_value(field(processes, {"slices", "1", "state"})), "running");
  EXPECT_STREQ(json_string_value(field(processes, {"slices", "2", "state"})), "running");
  EXPECT_NE(pid("1"), pid("2"));
}

TEST_F(SlicesTest, UserNameChangeOnSliceTwoRestartsSliceTwoOnly) {
  long long const one = pid("1"), two = pid("2");
  double const changed = stateChangeTime("1");
  // The simulated vCenter has to know the new user before the reload makes slice 2 log in with it.
  siteTwoUserIs("operator2");
  edit(R"("username": "operator")", R"("username": "operator2")");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return restarted("2", two); }, kConnect)) << daemon.log();
  EXPECT_NE(daemon.dump("guestwatch/config/session/2/viConfig", "2").find("\"operator2\""), std::string::npos);
  EXPECT_EQ(pid("1"), one);
  // An unchanged time shows that slice 1's session did not even reconnect within the same process.
  EXPECT_EQ(stateChangeTime("1"), changed);
  EXPECT_TRUE(connected("1"));
}

TEST_F(SlicesTest, CrashedSliceIsRestartedAfterTheBackOffWhileTheOtherKeepsAnswering) {
  long long const one = pid("1"), two = pid("2");
  auto const crashed = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(static_cast<pid_t>(one), SIGSEGV), 0);
  // Gone (with AddressSanitizer, once its report is written: work, in real time), then started again after a
  // back-off of a second of the daemon's clock, which a poll may not see at a tenth of it.
  ASSERT_TRUE(daemon.waitFor([&] { return pid("1") != one; }, RealSeconds{10.0}));
  EXPECT_TRUE(connected("2"));
  ASSERT_TRUE(daemon.waitFor([&] { return restarted("1", one); }, kConnect)) << daemon.log();
  EXPECT_GE(std::chrono::steady_clock::now() - crashed, std::chrono::duration<double>(daemon.realSeconds(0.9)));
  EXPECT_EQ(pid("2"), two);
  // With AddressSanitizer, its report ends the process instead of the signal.
  EXPECT_TRUE(
      std::regex_search(daemon.log(), std::regex(R"(guestwatchd: slice 1 (killed by signal 11 \(Segmentation )"
                                                 R"(fault\)|exited with status 134), starting it again in 1 s)")))
      << daemon.log();
}

TEST_F(SlicesTest, SliceRemovedWhileTheDaemonIsStoppedIsClearedAtTheNextStart) {
  daemon.stop();
  ASSERT_EQ(leftOfSliceTwo(), 4) << dumped(savedState(daemon.dir() / "state.json.2", "2").get());
  edit(std::regex_replace(kSliceTwo, std::regex(R"([\[\]\{\}])"), R"(\$&)"), "]");
  daemon.start();
  ASSERT_TRUE(daemon.waitFor(
      [&] { return daemon.log().find("slice 2 exited with status 0, its outputs are cleared") != std::string::npos; },
      kConnect))
      << daemon.log();
  EXPECT_EQ(leftOfSliceTwo(), 0) << dumped(savedState(daemon.dir() / "state.json.2", "2").get());
  EXPECT_TRUE(daemon.waitFor([&] { return connected("1"); }, kConnect));
  EXPECT_EQ(field(parse(daemon.processes()), {"slices", "2"}), nullptr);
}

TEST_F(SlicesTest, ReloadThatChangesOnlyTheCaFileReconnectsThatSlice) {
  std::ofstream(daemon.dir() / "ca.pem") << kTestCertificate;
  long long const one = pid("1"), two = pid("2");
  edit(R"("allowedVlans": "1-4094")", R"("allowedVlans": "1-4094", "caFile": "ca.pem")");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return restarted("1", one); }, kConnect)) << daemon.log();
  EXPECT_NE(daemon.log().find("guestwatchd: slice 1 exited with status 0"), std::string::npos);
  EXPECT_EQ(pid("2"), two);
}

}  // namespace
}  // namespace EndToEnd
