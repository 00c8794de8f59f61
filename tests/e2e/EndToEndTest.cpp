// guestwatchd on the example switch and simulated vCenter, driven as an operator would: configuration
// file changes with SIGHUP, restarts, and the client's dumps.
#include <gtest/gtest.h>
#include <jansson.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

constexpr double kConnect = 20.0;  // first connection: at once, with a margin for a loaded machine

struct EndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::string example = readFile(daemon.config());

  Json status() const { return parse(daemon.dump("guestwatch/status/session/1")); }
  long long state(char const* which) const { return json_integer_value(field(status(), {which, "sessionState"})); }
  bool connected() const {
    return state("vCenterSessionStatus") == 2 && json_is_true(field(status(), {"sessSmInitialized"}));
  }
  std::string text(std::initializer_list<char const*> path) const {
    Json const s = status();
    char const* t = json_string_value(field(s, path));
    return t ? t : "";
  }
  std::string prevUrl() const { return text({"prevUrl"}); }
  void edit(std::string const& pattern, std::string const& replacement) {
    example = std::regex_replace(example, std::regex(pattern), replacement);
    daemon.configIs(example);
  }

  // What the client prints, its errors included.
  std::string show(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--socket", (daemon.dir() / "cli.sock").string(), "--timeout", "5"});
    std::ostringstream out;
    Client::runGuestWatch(words, out, out);
    return out.str();
  }

  void SetUp() override { daemon.start(); }
};

TEST_F(EndToEndTest, FirstStartConnectsAndFollowsTheInventory) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  EXPECT_TRUE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
  EXPECT_TRUE(daemon.dumpHas("bridging/input/dynvlan/allowedvlan", "guestwatch-1"));
  EXPECT_TRUE(daemon.dumpHas("bridging/input/dynvlan/vlan", "guestwatch-1"));
  // The update connection reads the inventory on its second poll, 30 s after it opened.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, 75.0));
  Json agent = parse(daemon.dump("agents/1"));
  EXPECT_EQ(json_object_size(field(agent, {"vi", "esxHost"})), 3u);
  EXPECT_EQ(json_object_size(field(agent, {"vi", "vm"})), 7u);
  EXPECT_EQ(json_object_size(field(agent, {"vi", "dvs"})), 1u);

  // No uplink has neighbour data before the host query runs: no switch to show yet.
  EXPECT_EQ(show({"show", "guestwatch", "all"}), R"({"_renderMode": "summary", "switches": {}})"
                                                 "\n");
  EXPECT_EQ(show({"show", "guestwatch", "all", "mac", "00:50:56:AA:01:01"}),
            R"({"_renderMode": "detail", "switches": {}})"
            "\n");
  EXPECT_EQ(show({"show", "guestwatch", "all", "mac", "web-01"}), "% Not a MAC address: \"web-01\"\n");
}

TEST_F(EndToEndTest, RestartWithTheStateFileReconcilesTheStatus) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  std::string const url = prevUrl();
  daemon.stop();
  std::string const saved = readFile(daemon.dir() / "state.json.1");
  EXPECT_NE(saved.find("guestwatch/slice/running"), std::string::npos);
  EXPECT_NE(saved.find("guestwatch/status/session"), std::string::npos);
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  EXPECT_EQ(prevUrl(), url);
  std::string const log = daemon.log();
  EXPECT_EQ(log.find("Clearing agent status"), std::string::npos) << log;  // same URL: the status is reused
  EXPECT_EQ(log.find("Unknown state"), std::string::npos) << log;
  EXPECT_TRUE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
}

TEST_F(EndToEndTest, UrlChangeEndsTheAgentAndTheSupervisorRestartsIt) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  fs::copy_file(daemon.dir() / "sim-inventory.json", daemon.dir() / "other-inventory.json");
  edit(R"("url": "sim:sim-inventory.json")", R"("url": "sim:other-inventory.json")");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return prevUrl().ends_with("other-inventory.json") && connected(); }, kConnect))
      << daemon.dump("guestwatch/status/session/1");
  std::string const log = daemon.log();
  EXPECT_NE(log.find("guestwatchd: slice 1 exited with status 0"), std::string::npos) << log;
  EXPECT_NE(log.find("Clearing agent status"), std::string::npos) << log;
}

TEST_F(EndToEndTest, EnableEntryRemovedClearsTheOutputsAndReAddedStartsAgain) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  edit(R"("slice": "1",)", R"("slice": "1", "enabled": false,)");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dump("guestwatch/status/session/1").empty(); }, kConnect));
  EXPECT_FALSE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
  EXPECT_FALSE(daemon.dumpHas("bridging/input/dynvlan/allowedvlan", "guestwatch-1"));
  EXPECT_FALSE(daemon.dumpHas("bridging/input/dynvlan/vlan", "guestwatch-1"));
  EXPECT_NE(daemon.log().find("1 entry deleted"), std::string::npos);

  edit(R"("enabled": false,)", "");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  EXPECT_TRUE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
}

TEST_F(EndToEndTest, VshieldSettingsAddedChangedAndRemoved) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected() && state("vShieldSessionStatus") == 2; }, kConnect))
      << daemon.log();
  std::string const vshield = R"(,\s*"vshield": \{[^}]*\})";
  std::string const withVshield = example;
  edit(vshield, "");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return state("vShieldSessionStatus") == 0; }, kConnect)) << daemon.log();
  EXPECT_EQ(text({"vs", "_name"}), "VS");

  daemon.configIs(withVshield);
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return state("vShieldSessionStatus") == 2; }, kConnect)) << daemon.log();

  example = withVshield;
  edit(R"("username": "admin")", R"("username": "admin2")");
  daemon.reload();
  ASSERT_TRUE(
      daemon.waitFor([&] { return daemon.log().find("Re-initialize Vxlan state") != std::string::npos; }, kConnect))
      << daemon.log();
  EXPECT_EQ(text({"vs", "_name"}), "vs");
  EXPECT_TRUE(connected());  // vShield changes never restart the agent
}

}  // namespace
}  // namespace EndToEnd
