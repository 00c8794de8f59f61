// guestwatchd's platform with a stand-in agent: entities from the configuration, reloads, dumps.
#include "daemon/Daemon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "platform/agentfw/TestAgent.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/JsonOwner.h"
#include "platform/switch/SwitchInterface.h"

namespace Host {
namespace {

std::string readFile(std::filesystem::path const& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the link-state changes of one interface.
struct LinkWatch : Interface::EthIntfStatus::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  int changes = 0;
  void onLinkStatus() override { ++changes; }
};

// Each test gets its own folder, named after the process and the test, and a daemon built there
// with the "Test" agent, no state file and no slice filter. A test changes the configuration with
// `config` and then calls `reload`.
struct DaemonTest : ::testing::Test, AgentTest::AgentFixture {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("daemon-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string example = readFile(std::filesystem::path(GW_SOURCE_DIR) / "examples/guestwatchd.json");
  std::unique_ptr<Daemon> daemon;

  void SetUp() override {
    std::filesystem::create_directories(dir);
    // Copied next to gw.json because relative file names in the configuration are resolved against
    // its folder, and a password file that is missing or empty is refused.
    for (auto name : {"vcenter.password", "vshield.password", "sim-inventory.json"})
      std::filesystem::copy_file(std::filesystem::path(GW_SOURCE_DIR) / "examples" / name, dir / name);
    config(example);
    daemon = std::make_unique<Daemon>(
        DaemonOptions{(dir / "gw.json").string(), (dir / "cli.sock").string(), "", "Test", ""});
    // Work queued during construction is finished here, so each test starts from a settled state.
    Orb::activityManager()->runUntilIdle();
  }
  void TearDown() override {
    // The daemon goes first, while the folder with its socket still exists.
    daemon.reset();
    std::filesystem::remove_all(dir);
  }
  // Opening truncates the old text, and the temporary stream closes at the end of the statement,
  // so a following `reload` reads the complete new file.
  void config(std::string const& text) { std::ofstream(dir / "gw.json") << text; }
};

TEST_F(DaemonTest, BuildsTheSwitchAndSessionEntitiesAndStartsTheEnabledSlice) {
  std::string const interfaces = daemon->dump("interface/status/eth/phy/all");
  for (int i = 1; i <= 8; ++i) EXPECT_NE(interfaces.find("\"Ethernet" + std::to_string(i) + "\""), std::string::npos);
  EXPECT_NE(daemon->dump("interface/status/eth/lag").find("Port-Channel10"), std::string::npos);
  EXPECT_NE(daemon->dump("bridging/config").find("02:00:00:00:00:01"), std::string::npos);
  EXPECT_NE(daemon->dump("guestwatch/config/session/1/viConfig").find("administrator@vsphere.local"),
            std::string::npos);
  ASSERT_TRUE(daemon->launcher()->agent("1"));
  EXPECT_EQ(daemon->dump("no/such/path"), "% nothing at \"no/such/path\"\n");
  EXPECT_EQ(daemon->dump("no/\x1b[2J\xff"), "% nothing at \"no/\\x1b[2J\\xff\"\n");
}

// Below the directories a path goes on through an entity's collections, children and attributes, "*" taking
// each: a client asks for the one value it needs instead of a whole large status.
TEST_F(DaemonTest, APathBelowADirectoryTakesPartsOfTheEntityAsTheWholeDumpHasThem) {
  auto const parsed = [](std::string const& text) {
    return Orb::JsonOwner(json_loads(text.c_str(), JSON_DECODE_ANY, nullptr));
  };
  Orb::JsonOwner const whole = parsed(daemon->dump("interface/status/eth/phy/all"));
  json_t* const intfs = json_object_get(whole.get(), "intfStatus");
  json_t* const e3 = json_object_get(intfs, "Ethernet3");
  ASSERT_TRUE(json_is_object(e3));
  char const* attribute = nullptr;
  json_t* ignored;
  json_object_foreach(e3, attribute, ignored) if (attribute[0] != '_') break;
  ASSERT_TRUE(attribute && attribute[0] != '_');
  Orb::JsonOwner const each(json_object());
  char const* name;
  json_t* intf;
  json_object_foreach(intfs, name, intf) json_object_set(each.get(), name, json_object_get(intf, attribute));
  Orb::JsonOwner const underAll(json_pack("{s:O}", "all", e3));
  Orb::JsonOwner const masked(json_string("*****"));
  struct Case {
    std::string path;
    json_t const* expected;
  } const cases[] = {
      {"interface/status/eth/phy/all/intfStatus/Ethernet3", e3},
      {"interface/status/eth/phy/all/intfStatus", intfs},
      {"interface/status/eth/phy/all/intfStatus/*/" + std::string(attribute), each.get()},
      {"interface/status/eth/phy/*/intfStatus/Ethernet3", underAll.get()},
      {"guestwatch/config/session/1/viConfig/password", masked.get()},
  };
  for (auto const& c : cases) {
    std::string const text = daemon->dump(c.path);
    Orb::JsonOwner const got = parsed(text);
    EXPECT_TRUE(got && json_equal(got.get(), c.expected)) << c.path << ": " << text;
  }
  EXPECT_EQ(daemon->dump("interface/status/eth/phy/all/intfStatus/Ethernet99"),
            "% nothing at \"interface/status/eth/phy/all/intfStatus/Ethernet99\"\n");
}

TEST_F(DaemonTest, NoPasswordInAnyDump) {
  std::string const all = daemon->dump("");
  EXPECT_EQ(all.find("VMware1!"), std::string::npos);
  EXPECT_EQ(all.find("\"default\""), std::string::npos);
  // Proves that password fields are in the dump at all; without it an empty dump would pass the
  // two checks above.
  EXPECT_NE(all.find("\"password\": \"*****\""), std::string::npos);
}

TEST_F(DaemonTest, ReloadChangingOneLinkNotifiesExactlyThatInterface) {
  auto phy = daemon->entityManager()->getEntity<Interface::AllEthPhyIntfStatusDir>("interface/status/eth/phy/all");
  Orb::Ptr<LinkWatch> e1(new LinkWatch(phy->intfStatus(Lan::IntfId(Orb::Name("Ethernet1")))));
  Orb::Ptr<LinkWatch> e2(new LinkWatch(phy->intfStatus(Lan::IntfId(Orb::Name("Ethernet2")))));
  // Kept across the reload to compare identity: an entity deleted and created again would fail the
  // comparison below.
  auto const before = phy->intfStatus(Lan::IntfId(Orb::Name("Ethernet2")));
  // A pattern that matches nothing leaves the text as it was; the count of 1 expected for
  // Ethernet2 then fails, so the test cannot pass unnoticed.
  config(std::regex_replace(example, std::regex(R"(\{"name": "Ethernet2"\})"),
                            R"({"name": "Ethernet2", "linkUp": false})"));
  EXPECT_EQ(daemon->reload(), "");
  // No activity runs between the reload and these checks, so the notifications must arrive within
  // `reload` itself.
  EXPECT_EQ(e1->changes, 0);
  EXPECT_EQ(e2->changes, 1);
  EXPECT_EQ(phy->intfStatus(Lan::IntfId(Orb::Name("Ethernet2"))), before);  // the same entity, changed
  EXPECT_EQ(before->linkStatus(), Interface::LinkStatus::down);
}

TEST_F(DaemonTest, BadReloadKeepsTheRunningState) {
  // "nope" fails the MAC check while the file is still being read, so `apply` is never reached.
  // This text lists no interfaces either, which is why finding Ethernet8 afterwards shows that
  // nothing was applied.
  config(R"({"switch": {"bridgeMac": "nope"}})");
  std::string const why = daemon->reload();
  EXPECT_NE(why.find("switch.bridgeMac"), std::string::npos) << why;
  EXPECT_NE(daemon->dump("interface/status/eth/phy/all").find("Ethernet8"), std::string::npos);
  EXPECT_TRUE(daemon->launcher()->agent("1"));
}

TEST_F(DaemonTest, RefusedReloadsSayWhyWithoutThePassword) {
  std::string const file = (dir / "gw.json").string();
  struct Case {
    std::function<void()> change;
    std::string why;
  } const cases[] = {
      {[&] { std::filesystem::remove(file); }, file + ": the file is missing"},
      // jansson's own text would quote the password ("near '\"VMware1!'").
      {[&] {
         config(
             "{\"sessions\": [{\"slice\": \"1\", \"vcenter\": {\"url\": \"x\",\n"
             "\"password\": \"VMware1!\n\"}}]}");
       },
       file + ": line 2, column 21: not valid JSON"},
  };
  for (auto const& c : cases) {
    c.change();
    // Compared whole, not searched, so a reason with any extra text quoted from the file would
    // fail.
    EXPECT_EQ(daemon->reload(), c.why);
    EXPECT_TRUE(daemon->launcher()->agent("1"));
  }
}

TEST_F(DaemonTest, SessionRemovedFromTheConfigurationStopsItsAgent) {
  // `[\s\S]` is used because `.` does not match a newline. The match is greedy and runs to the
  // last `]` in the file, so lists nested in a session go with it.
  config(std::regex_replace(example, std::regex(R"("sessions": \[[\s\S]*\])"), R"("sessions": [])"));
  ASSERT_EQ(daemon->reload(), "");
  // Lets whatever the removal left on the activity loop finish before the agent and its entity are
  // looked for.
  Orb::activityManager()->runUntilIdle();
  EXPECT_FALSE(daemon->launcher()->agent("1"));
  EXPECT_FALSE(daemon->entityManager()->getEntity("guestwatch/config/session/1"));
}

}  // namespace
}  // namespace Host
