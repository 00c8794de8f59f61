// guestwatchd on the example switch and simulated vCenter while a login is refused and while the vShield
// manager goes away: the session recovers and the published status is whole again.
#include <gtest/gtest.h>
#include <jansson.h>

#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/vshield/FakeVshield.h"

namespace EndToEnd {
namespace {

// The update connection reads the inventory on its second poll, 30 s after it opened.
constexpr double kSync = 75.0;

struct SessionFaultsTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  long long state(char const* which) const {
    return json_integer_value(field(daemon.status(), {which, "sessionState"}));
  }
  long long slicePid() const { return json_integer_value(field(parse(daemon.processes()), {"slices", "1", "pid"})); }
  // The example inventory read whole: its hosts, VMs and switch, and every port group published.
  void expectInventoryRead() const {
    ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, kSync));
    Json const agent = parse(daemon.dump("agents/1"));
    EXPECT_EQ(json_object_size(field(agent, {"vi", "esxHost"})), 3u);
    EXPECT_EQ(json_object_size(field(agent, {"vi", "vm"})), 7u);
    EXPECT_EQ(json_object_size(field(agent, {"vi", "dvs"})), 1u);
    EXPECT_TRUE(daemon.waitFor([&] { return json_object_size(field(daemon.status(), {"portGroup"})) == 8u; }, kConnect))
        << daemon.dump("guestwatch/status/session/1");
  }
};

TEST_F(SessionFaultsTest, WrongPasswordThenTheRightOneByReload) {
  std::string const right = readFile(daemon.dir() / "vcenter.password");
  std::ofstream(daemon.dir() / "vcenter.password") << "not-the-password\n";
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.logCount("Login to vCenter failed") > 0; }, kConnect)) << daemon.log();
  EXPECT_NE(state("vCenterSessionStatus"), 2);
  EXPECT_FALSE(daemon.dumpHas("agents/1", "\"initialSync\": true"));

  std::ofstream(daemon.dir() / "vcenter.password") << right;
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
  std::size_t const refused = daemon.logCount("Login to vCenter failed");
  expectInventoryRead();
  // No login was refused since, over the 30 s of the reconnect polls.
  EXPECT_EQ(daemon.logCount("Login to vCenter failed"), refused);
}

TEST_F(SessionFaultsTest, VshieldManagerDownAndBack) {
  if (::access("/usr/bin/openssl", X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "python3 or openssl not found";
  VshieldTest::FakeVshield fake;
  std::string const session = R"("vshield": {"url": ")" + fake.url() + R"(", "username": ")" + fake.options().user +
                              R"(", "password": ")" + fake.options().password + R"(", "caFile": ")" + fake.caFile() +
                              R"("})";
  daemon.configIs(std::regex_replace(readFile(daemon.config()), std::regex(R"("vshield": \{[^}]*\})"), session));
  daemon.timeScaleIs(1.0);  // the fake manager keeps real time
  daemon.start();
  auto const segments = [&] { return json_object_size(field(daemon.status(), {"vs", "vxlanSegment"})); };
  // The first synchronisation comes 15 s after the session agent started.
  ASSERT_TRUE(
      daemon.waitFor([&] { return daemon.connected() && state("vShieldSessionStatus") == 2 && segments() == 2; }, 40.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  std::string const model = daemon.dump("guestwatch/status/session/1/vs");
  long long const pid = slicePid();
  double const vcenterChanged =
      json_number_value(field(daemon.status(), {"vCenterSessionStatus", "lastStateChangeTime"}));

  fake.stop();
  // The heartbeat, every 5 s, finds it gone.
  ASSERT_TRUE(daemon.waitFor([&] { return state("vShieldSessionStatus") != 2; }, 30.0))
      << daemon.dump("guestwatch/status/session/1");
  fake.restart();
  ASSERT_TRUE(daemon.waitFor([&] { return state("vShieldSessionStatus") == 2 && segments() == 2; }, 60.0))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.dump("guestwatch/status/session/1/vs") == model; }, 40.0))
      << daemon.dump("guestwatch/status/session/1/vs") << "\nbefore:\n"
      << model;
  EXPECT_EQ(slicePid(), pid);
  EXPECT_TRUE(daemon.connected());
  EXPECT_EQ(json_number_value(field(daemon.status(), {"vCenterSessionStatus", "lastStateChangeTime"})), vcenterChanged);
}

}  // namespace
}  // namespace EndToEnd
