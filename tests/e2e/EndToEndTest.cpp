// guestwatchd on the example switch and simulated vCenter, driven as an operator would: configuration
// file changes with SIGHUP, restarts, and the client's dumps.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

constexpr double kConnect = 20.0;  // first connection: at once, with a margin for a loaded machine

using Json = std::unique_ptr<json_t, void (*)(json_t*)>;

Json parse(std::string const& text) { return Json(json_loads(text.c_str(), 0, nullptr), json_decref); }

// A field of the published session status, e.g. {"vCenterSessionStatus", "sessionState"}.
json_t const* field(Json const& root, std::initializer_list<char const*> path) {
  json_t const* at = root.get();
  for (char const* key : path) at = at ? json_object_get(at, key) : nullptr;
  return at;
}

struct EndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::string example = readFile(daemon.config());

  Json status() const { return parse(daemon.dump("guestwatch/status/session/1")); }
  long long state(char const* which) const {
    return json_integer_value(field(status(), {which, "sessionState"}));
  }
  bool connected() const { return state("vCenterSessionStatus") == 2 && json_is_true(field(status(), {"sessSmInitialized"})); }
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
}

TEST_F(EndToEndTest, RestartWithTheStateFileReconcilesTheStatus) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  std::string const url = prevUrl();
  daemon.stop();
  std::string const saved = readFile(daemon.dir() / "state.json");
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

TEST_F(EndToEndTest, UrlChangeEndsTheAgentAndTheLauncherRestartsIt) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  fs::copy_file(daemon.dir() / "sim-inventory.json", daemon.dir() / "other-inventory.json");
  edit(R"("url": "sim:sim-inventory.json")", R"("url": "sim:other-inventory.json")");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return prevUrl().ends_with("other-inventory.json") && connected(); }, kConnect))
      << daemon.dump("guestwatch/status/session/1");
  std::string const log = daemon.log();
  EXPECT_NE(log.find("guestwatchd exited with 0, restarting"), std::string::npos) << log;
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
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.log().find("Re-initialize Vxlan state") != std::string::npos; },
                             kConnect))
      << daemon.log();
  EXPECT_EQ(text({"vs", "_name"}), "vs");
  EXPECT_TRUE(connected());  // vShield changes never restart the agent
}

// The keys of an object, in order.
std::vector<std::string> keys(json_t const* object) {
  std::vector<std::string> out;
  char const* key;
  json_t* value;
  json_object_foreach(const_cast<json_t*>(object), key, value) out.push_back(key);
  std::sort(out.begin(), out.end());
  return out;
}

std::string textOf(json_t const* at) {
  char const* t = json_string_value(at);
  return t ? t : "";
}

std::size_t count(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The switch's interfaces in the published status and the inventory's interface-to-host map, filled with the
// hosts and NICs once vCenter has answered a query; then configuration changes move members, links and CDP.
TEST_F(EndToEndTest, SwitchInterfacesAreTrackedAndMappedToTheirUplinks) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  std::vector<std::string> const ethernet = {"Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4",
                                             "Ethernet5", "Ethernet6", "Ethernet7", "Ethernet8"};
  auto withPortChannel = ethernet;
  withPortChannel.push_back("Port-Channel10");
  auto const entry = [&](char const* intf) {
    Json const agent = parse(daemon.dump("agents/1"));
    return Json(json_incref(const_cast<json_t*>(field(agent, {"vi", "intfToEsxMap", intf}))), json_decref);
  };
  auto const statusEntry = [&](char const* intf) {
    Json const st = status();
    return Json(json_incref(const_cast<json_t*>(field(st, {"intfStatus", intf}))), json_decref);
  };
  Json const s = status();
  EXPECT_EQ(keys(field(s, {"intfStatus"})), withPortChannel);
  for (char const* member : {"Ethernet5", "Ethernet6"})
    EXPECT_EQ(textOf(field(s, {"intfStatus", member, "lagName"})), "Port-Channel10") << member;

  // The first connected query names the hosts and NICs as the scenario cables them.
  std::string const expected[][2] = {{"host-1", "vmnic0"}, {"host-1", "vmnic1"}, {"host-2", "vmnic0"},
                                     {"host-2", "vmnic1"}, {"host-3", "vmnic0"}, {"host-3", "vmnic1"},
                                     {"", ""},             {"", ""}};
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        Json const e = entry("Ethernet6");
        return e && textOf(json_object_get(e.get(), "hostRef")) == "host-3";
      },
      100.0))
      << daemon.dump("agents/1");
  {
    Json const agent = parse(daemon.dump("agents/1"));
    json_t const* entries = field(agent, {"vi", "intfToEsxMap"});
    EXPECT_EQ(keys(entries), ethernet);
    for (std::size_t i = 0; i < ethernet.size(); ++i) {
      json_t const* e = json_object_get(entries, ethernet[i].c_str());
      EXPECT_EQ(textOf(json_object_get(e, "hostRef")), expected[i][0]) << ethernet[i];
      EXPECT_EQ(textOf(json_object_get(e, "vmnicKey")), expected[i][1]) << ethernet[i];
      EXPECT_EQ(textOf(json_object_get(e, "lagName")), i == 4 || i == 5 ? "Port-Channel10" : "") << ethernet[i];
    }
  }

  // Ethernet6 leaves the port-channel: standalone entries at once.
  edit(R"("members": \["Ethernet5", "Ethernet6"\])", R"("members": ["Ethernet5"])");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        Json const e = entry("Ethernet6"), st = statusEntry("Ethernet6");
        return e && st && textOf(json_object_get(e.get(), "lagName")).empty() &&
               textOf(json_object_get(st.get(), "lagName")).empty();
      },
      kConnect))
      << daemon.dump("agents/1");

  // Ethernet7 comes up: a query at once, not at the next period.
  std::string const started = "Connected to vCenter - starting query";
  std::size_t const before = count(daemon.log(), started);
  edit(R"(\{"name": "Ethernet7", "linkUp": false\})", R"({"name": "Ethernet7"})");
  daemon.reload();
  EXPECT_TRUE(daemon.waitFor([&] { return count(daemon.log(), started) > before; }, 5.0)) << daemon.log();

  // Ethernet3 goes down: flagged for the clean-up after four connected runs.
  edit(R"(\{"name": "Ethernet3"\})", R"({"name": "Ethernet3", "linkUp": false})");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        Json const e = entry("Ethernet3");
        return e && json_is_true(json_object_get(e.get(), "cleanupIntfStatus"));
      },
      kConnect));
  EXPECT_GE(json_integer_value(json_object_get(entry("Ethernet3").get(), "cleanupAfter")), 3);

  // Ethernet8 leaves the CDP list: its entries go.
  edit(R"(,\s*"Ethernet8"\])", "]");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return !entry("Ethernet8") && !statusEntry("Ethernet8"); }, kConnect))
      << daemon.dump("agents/1");
}

}  // namespace
}  // namespace EndToEnd
