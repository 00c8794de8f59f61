// guestwatchd on the example switch and simulated vCenter, driven as an operator would: configuration
// file changes with SIGHUP, restarts, and the client's dumps.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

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
  std::string show(std::vector<std::string> words) const { return daemon.show(std::move(words)); }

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
  EXPECT_EQ(show({"--json", "show", "guestwatch", "all"}), R"({"_renderMode": "summary", "switches": {}})"
                                                           "\n");
  EXPECT_EQ(show({"--json", "show", "guestwatch", "all", "mac", "00:50:56:AA:01:01"}),
            R"({"_renderMode": "detail", "switches": {}})"
            "\n");
  EXPECT_EQ(show({"show", "guestwatch", "all", "mac", "web-01"}), "% Not a MAC address: \"web-01\"\n");
}

// The daemon names the pace of its clock when the harness speeds it up, and refuses a pace that is no number
// from 1 to 100 without starting.
TEST_F(EndToEndTest, TheTimeScaleIsNamedAndAWrongOneRefused) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  EXPECT_EQ(daemon.logCount("guestwatchd: GUESTWATCH_TIME_SCALE set: the clock runs 10 times as fast as real time "
                            "(a test aid)\n"),
            1u)
      << daemon.log();
  daemon.stop();
  daemon.wrapperIs({"env", "GUESTWATCH_TIME_SCALE=ten"});
  daemon.start();
  int const status = daemon.ended(kConnect);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << daemon.log();
  EXPECT_EQ(daemon.logCount("guestwatchd: GUESTWATCH_TIME_SCALE=\"ten\" refused: a number from 1 to 100 is expected\n"),
            1u)
      << daemon.log();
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
  EXPECT_NE(log.find("Clearing agent status"), std::string::npos) << log;  // another URL: a fresh status
}

TEST_F(EndToEndTest, EnableEntryRemovedClearsTheOutputsAndReAddedStartsAgain) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  edit(R"("slice": "1",)", R"("slice": "1", "enabled": false,)");
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dump("guestwatch/status/session/1").empty(); }, kConnect));
  EXPECT_FALSE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
  EXPECT_FALSE(daemon.dumpHas("bridging/input/dynvlan/allowedvlan", "guestwatch-1"));
  EXPECT_FALSE(daemon.dumpHas("bridging/input/dynvlan/vlan", "guestwatch-1"));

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

// The published logical switches, one line each: name, VNI, transport zone, then each role's port group and
// VTEP.
std::string logicalSwitches(Json const& status) {
  auto const text = [](json_t const* v) {
    if (json_is_integer(v)) return std::to_string(json_integer_value(v));
    return std::string(json_is_string(v) ? json_string_value(v) : "-");
  };
  std::string out;
  char const* key;
  json_t* ls;
  json_object_foreach(const_cast<json_t*>(field(status, {"logicalSwitch"})), key, ls) {
    out += text(json_object_get(ls, "switchName")) + " " + text(json_object_get(ls, "vni")) + " " +
           text(json_object_get(ls, "transportZone"));
    char const* pg;
    json_t* role;
    json_object_foreach(json_object_get(ls, "role"), pg, role) {
      out += std::string(" ") + pg + "->" + text(json_object_get(role, "vtep"));
    }
    out += "\n";
  }
  return out;
}

// The example's two segments bound over their port groups to dvs-1's VTEP; a vShield settings change (one
// the simulated manager takes) rebuilds them from the new model.
TEST_F(EndToEndTest, LogicalSwitchesAreBoundToTheirPortGroupsAndVtep) {
  std::string const bound =
      "web-tier 5001 vdnscope-1 dvportgroup-5->dvs-1\n"
      "db-tier 5002 vdnscope-1 dvportgroup-6->dvs-1\n";
  auto const same = [&] {
    std::string const now = logicalSwitches(status());
    return now.size() == bound.size() && now.find("web-tier") != std::string::npos &&
           now.find("db-tier") != std::string::npos && now.find("dvportgroup-5->dvs-1") != std::string::npos &&
           now.find("dvportgroup-6->dvs-1") != std::string::npos && now.find("5001") != std::string::npos &&
           now.find("5002") != std::string::npos;
  };
  ASSERT_TRUE(daemon.waitFor(same, 75.0)) << logicalSwitches(status()) << daemon.dump("guestwatch/status/session/1");

  edit(R"("username": "admin")", R"("username": "admin", "insecureSkipVerify": true)");
  daemon.reload();
  ASSERT_TRUE(
      daemon.waitFor([&] { return daemon.log().find("Re-initialize Vxlan state") != std::string::npos; }, kConnect))
      << daemon.log();
  ASSERT_TRUE(daemon.waitFor(same, 75.0)) << logicalSwitches(status()) << daemon.dump("guestwatch/status/session/1");
  EXPECT_EQ(json_object_size(field(status(), {"logicalSwitch"})), 2u);
}

// The published port groups: every vCenter port group of the example by its key, as the inventory has it.
struct PortGroupRow {
  char const* key;
  char const* pgName;
  char const* accessVlanId;
  bool trunk;
  char const* trunkAllowedVlans;
  char const* switchRef;
  char const* role;
};

std::vector<PortGroupRow> const kExamplePortGroups = {
    {"dvportgroup-1", "dv-web", "100", false, "", "dvs-1", "dvportgroup-1"},
    {"dvportgroup-2", "dv-db", "200", false, "", "dvs-1", "dvportgroup-2"},
    {"dvportgroup-3", "dv-trunk", "", true, "300-310,320", "dvs-1", "dvportgroup-3"},
    {"dvportgroup-4", "vxw-vmknicPg-dvs-1-120", "120", false, "", "dvs-1", "dvs-1"},
    {"dvportgroup-5", "vxw-web-tier", "", false, "", "dvs-1", "dvportgroup-5"},
    {"dvportgroup-6", "vxw-db-tier", "", false, "", "dvs-1", "dvportgroup-6"},
    {"key-vim.host.PortGroup-Management Network", "Management Network", "", false, "",
     "key-vim.host.VirtualSwitch-vSwitch0", "key-vim.host.PortGroup-Management Network"},
    {"key-vim.host.PortGroup-VM Network", "VM Network", "10", false, "", "key-vim.host.VirtualSwitch-vSwitch0",
     "key-vim.host.PortGroup-VM Network"},
};

// Every difference of one published port group from its row, as text; empty when it matches.
std::string portGroupDiff(json_t const* portGroups, PortGroupRow const& row) {
  json_t const* pg = json_object_get(portGroups, row.key);
  if (!pg) return std::string(row.key) + " missing; ";
  std::string diff;
  auto text = [&](char const* field, char const* want) {
    char const* got = json_string_value(json_object_get(pg, field));
    if (!got || std::string(got) != want)
      diff += std::string(row.key) + "." + field + " = " + (got ? got : "(none)") + ", not " + want + "; ";
  };
  text("pgName", row.pgName);
  text("accessVlanId", row.accessVlanId);
  text("trunkAllowedVlans", row.trunkAllowedVlans);
  text("switchRef", row.switchRef);
  text("role", row.role);
  if (json_is_true(json_object_get(pg, "trunk")) != row.trunk) diff += std::string(row.key) + ".trunk; ";
  if (json_integer_value(json_object_get(pg, "vlanId")) != 0) diff += std::string(row.key) + ".vlanId; ";
  return diff;
}

struct PortGroupEndToEndTest : EndToEndTest {
  // Every row matches and nothing else is published; the differences otherwise.
  std::string mismatch(std::vector<PortGroupRow> const& rows) const {
    Json const s = status();
    json_t const* portGroups = field(s, {"portGroup"});
    std::string diff;
    for (auto const& row : rows) diff += portGroupDiff(portGroups, row);
    if (json_object_size(portGroups) != rows.size())
      diff += std::to_string(json_object_size(portGroups)) + " port groups published; ";
    return diff;
  }
  bool vtepOnly(char const* switchRef) const {
    Json const s = status();
    json_t const* vteps = field(s, {"vtep"});
    return json_object_size(vteps) == 1 && json_object_get(vteps, switchRef);
  }
};

TEST_F(PortGroupEndToEndTest, EveryVcenterPortGroupIsPublishedWithItsVlansSwitchAndRole) {
  ASSERT_TRUE(daemon.waitFor([&] { return mismatch(kExamplePortGroups).empty(); }, 75.0))
      << mismatch(kExamplePortGroups) << daemon.dump("guestwatch/status/session/1");
  EXPECT_TRUE(vtepOnly("dvs-1")) << daemon.dump("guestwatch/status/session/1");
}

// The example with changes after the first read: a VLAN, a display name, a host (with the VMs on it) and a
// port group removed.
TEST_F(PortGroupEndToEndTest, TimelineChangesReachThePublishedPortGroups) {
  daemon.stop();
  std::string scenario = readFile(daemon.dir() / "sim-inventory.json");
  auto const timeline = scenario.find(R"("timeline": [)");
  ASSERT_NE(timeline, std::string::npos);
  scenario.insert(timeline + std::string(R"("timeline": [)").size(), R"(
    {"at": 45, "setVlan": {"portGroup": "dv-web", "vlan": 101}},
    {"at": 45, "rename": {"portGroup": "dv-trunk", "to": "dv-trunk-renamed"}},
    {"at": 45, "removeHost": "esx-03.lab"},
    {"at": 45, "removePortGroup": {"portGroup": "vxw-web-tier"}},)");
  std::ofstream(daemon.dir() / "sim-inventory.json") << scenario;
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return mismatch(kExamplePortGroups).empty(); }, 75.0))
      << mismatch(kExamplePortGroups) << daemon.log();

  std::vector<PortGroupRow> changed = kExamplePortGroups;
  changed[0].accessVlanId = "101";
  changed[2].pgName = "dv-trunk-renamed";
  changed.erase(changed.begin() + 4);  // dvportgroup-5; the standard ones stay with the other hosts
  ASSERT_TRUE(daemon.waitFor([&] { return mismatch(changed).empty(); }, 60.0))
      << mismatch(changed) << daemon.dump("guestwatch/status/session/1");
  EXPECT_TRUE(vtepOnly("dvs-1"));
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

std::size_t count(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The one test on the daemon's real periods: what runs at once is told from what waits for the next period.
struct RealTimeEndToEndTest : EndToEndTest {
  void SetUp() override {
    daemon.timeScaleIs(1.0);
    EndToEndTest::SetUp();
  }
};

// The switch's interfaces in the published status and the inventory's interface-to-host map, filled with the
// hosts and NICs once vCenter has answered a query; then configuration changes move members, links and CDP.
TEST_F(RealTimeEndToEndTest, SwitchInterfacesAreTrackedAndMappedToTheirUplinks) {
  ASSERT_TRUE(daemon.waitFor([&] { return connected(); }, kConnect)) << daemon.log();
  std::vector<std::string> const ethernet = {"Ethernet1", "Ethernet2", "Ethernet3", "Ethernet4",
                                             "Ethernet5", "Ethernet6", "Ethernet7", "Ethernet8"};
  auto withPortChannel = ethernet;
  withPortChannel.push_back("Port-Channel10");
  auto const entry = [&](char const* intf) {
    Json const agent = parse(daemon.dump("agents/1"));
    return Json(json_incref(const_cast<json_t*>(field(agent, {"vi", "intfToEsxMap", intf}))));
  };
  auto const statusEntry = [&](char const* intf) {
    Json const st = status();
    return Json(json_incref(const_cast<json_t*>(field(st, {"intfStatus", intf}))));
  };
  Json const s = status();
  EXPECT_EQ(keys(field(s, {"intfStatus"})), withPortChannel);
  for (char const* member : {"Ethernet5", "Ethernet6"})
    EXPECT_EQ(textOf(field(s, {"intfStatus", member, "lagName"})), "Port-Channel10") << member;

  // The first connected query names the hosts and NICs as the scenario cables them.
  std::string const expected[][2] = {{"host-1", "vmnic0"},
                                     {"host-1", "vmnic1"},
                                     {"host-2", "vmnic0"},
                                     {"host-2", "vmnic1"},
                                     {"host-3", "vmnic0"},
                                     {"host-3", "vmnic1"},
                                     {"", ""},
                                     {"", ""}};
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
