// guestwatchd's VLAN inputs across restarts and reloads: a restart of the daemon or of one slice keeps every
// VLAN the interfaces had while the picture is rebuilt, and clears what an earlier run left for interfaces
// that are gone once it is whole; a reload that turns autoVlan on and narrows the range opens nothing outside
// it. The simulated vCenter's event log starts empty.
#include <gtest/gtest.h>
#include <jansson.h>

#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "platform/switch/BrixUtils.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/SavedState.h"

namespace EndToEnd {
namespace {

constexpr char kAllowed[] = "bridging/input/dynvlan/allowedvlan";
constexpr char kInUse[] = "bridging/input/dynvlan/vlan";

// The two VLAN inputs of slice 1 at one moment, each a set of VLAN ids.
struct Vlans {
  std::map<std::string, BrixUtils::VlanIdSet::Ptr> byIntf;
  BrixUtils::VlanIdSet::Ptr inUse{new BrixUtils::VlanIdSet()};
  bool read = false;  // the daemon answered

  static BrixUtils::VlanIdSet::Ptr setOf(json_t const* text) {
    BrixUtils::VlanIdSet::Ptr set(new BrixUtils::VlanIdSet());
    EXPECT_TRUE(BrixUtils::computeVlanSet(set, textOf(text))) << textOf(text);
    return set;
  }
  static bool covers(BrixUtils::VlanIdSet const& set, BrixUtils::VlanIdSet const& part) {
    for (Orb::U16 v = 1; v <= 4094; ++v)
      if (part.vlan(v) && !set.vlan(v)) return false;
    return true;
  }
  // Every VLAN `earlier` has on an interface, and every VLAN it has in use, is there now.
  bool keeps(Vlans const& earlier) const {
    for (auto const& [intf, set] : earlier.byIntf) {
      auto const now = byIntf.find(intf);
      if (now == byIntf.end() || !covers(*now->second, *set)) return false;
    }
    return covers(*inUse, *earlier.inUse);
  }
  std::string text() const {
    std::string out;
    for (auto const& [intf, set] : byIntf) out += intf + ":" + BrixUtils::vlanSetToString(set).stringValue() + " ";
    return out + "in use: " + BrixUtils::vlanSetToString(inUse).stringValue();
  }
  bool operator==(Vlans const& o) const { return text() == o.text(); }
};

struct VlanEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  void SetUp() override {
    daemon.scenarioEdit(R"("vcenter": \{)", R"("vcenter": {"eventLog": "events.jsonl", )");
    std::ofstream(daemon.dir() / "events.jsonl") << "left from an earlier simulation\n";
  }

  Vlans vlans() const {
    Vlans v;
    Json const allowed = parse(daemon.dump(kAllowed));
    Json const inUse = parse(daemon.dump(kInUse));
    json_t const* entries = field(allowed, {"guestwatch-1", "vlans"});
    json_t const* used = field(inUse, {"guestwatch-1", "vlans"});
    v.read = entries && used;
    char const* intf;
    json_t* text;
    json_object_foreach(const_cast<json_t*>(entries), intf, text) { v.byIntf[intf] = Vlans::setOf(text); }
    if (used) v.inUse = Vlans::setOf(used);
    return v;
  }
  // The host query has tied the uplinks of the example's hosts to their interfaces.
  bool tied() const {
    Json const status = daemon.status();
    char const* intf;
    json_t* entry;
    json_object_foreach(const_cast<json_t*>(field(status, {"intfStatus"})), intf, entry) {
      if (textOf(json_object_get(entry, "hostName")) == "esx-03.lab") return true;
    }
    return false;
  }
  // The picture whole: every interface that the host query ties carries its VLANs.
  Vlans whole() const {
    Vlans v;
    EXPECT_TRUE(daemon.waitFor(
        [&] {
          v = vlans();
          return v.byIntf.size() >= 3 && tied();
        },
        kCorrelated))
        << daemon.dump(kAllowed) << daemon.log();
    return v;
  }
  // Samples the inputs every half second of the daemon's clock until the uplinks are tied again and the
  // inputs are `earlier` again: no sample may lose a VLAN of it.
  void expectNoVlanLostUntilWholeAgain(Vlans const& earlier) const {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(daemon.realSeconds(kCorrelated));
    auto const period = std::chrono::duration<double>(daemon.realSeconds(0.5));
    std::size_t samples = 0;
    for (;;) {
      Vlans const now = vlans();
      if (now.read) {
        ++samples;
        EXPECT_TRUE(now.keeps(earlier)) << "sample " << samples << ": " << now.text()
                                        << "\nearlier: " << earlier.text();
        if (now == earlier && tied()) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), end) << now.text() << "\nearlier: " << earlier.text() << daemon.log();
      std::this_thread::sleep_for(period);
    }
    EXPECT_GT(samples, 20u) << "the picture is rebuilt over a host query period or more";
  }

  // Enters what an earlier run could have left: an interface this run has no entry for, a VLAN in use. It is
  // written as an earlier version of the daemon wrote its state files.
  void stateFileWithStaleInputs() const {
    fs::path const file = daemon.dir() / "state.json.1";  // slice 1's own state file
    Json state = savedState(file, "1");
    ASSERT_TRUE(state);
    json_object_set_new(state.get(), "version", json_integer(1));
    json_t* const entities = json_object_get(state.get(), "entities");
    json_t* const allowed = json_object_get(json_object_get(entities, kAllowed), "guestwatch-1");
    json_t* const inUse = json_object_get(json_object_get(entities, kInUse), "guestwatch-1");
    ASSERT_TRUE(allowed && inUse) << readFile(file);
    json_object_set_new(json_object_get(allowed, "vlans"), "Ethernet9", json_string("5,7-9"));
    std::string const used = textOf(json_object_get(inUse, "vlans"));
    json_object_set_new(inUse, "vlans", json_string((used + ",7,8,9").c_str()));
    ASSERT_EQ(json_dump_file(state.get(), file.c_str(), JSON_INDENT(1)), 0);
  }
};

TEST_F(VlanEndToEndTest, ARestartKeepsEveryVlanUntilThePictureIsWholeAndThenClearsWhatIsGone) {
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, kCorrelated))
      << daemon.log();
  EXPECT_EQ(readFile(daemon.dir() / "events.jsonl"), "") << "emptied when the simulation starts";
  Vlans const before = whole();
  ASSERT_FALSE(before.inUse->empty()) << before.text();
  daemon.stop();

  stateFileWithStaleInputs();
  daemon.start();
  Vlans stale;
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        stale = vlans();
        return stale.read;
      },
      50.0))  // a start
      << daemon.log();
  EXPECT_TRUE(stale.byIntf.contains("Ethernet9")) << "the state file's inputs are loaded: " << stale.text();
  expectNoVlanLostUntilWholeAgain(before);
  EXPECT_FALSE(daemon.dumpHas(kAllowed, "Ethernet9")) << daemon.dump(kAllowed);
}

// A change of the vCenter password restarts the slice's process on the same state file.
TEST_F(VlanEndToEndTest, ASliceRestartedByAVcenterSettingsChangeKeepsItsVlans) {
  daemon.start();
  Vlans const before = whole();
  ASSERT_FALSE(before.inUse->empty()) << before.text();
  daemon.scenarioEdit(R"("password": "VMware1!")", R"("password": "VMware2!")");
  std::ofstream(daemon.dir() / "vcenter.password") << "VMware2!\n";
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.logCount("slice 1 exited with status 0") == 1; }, 20.0))
      << daemon.log();
  expectNoVlanLostUntilWholeAgain(before);
  EXPECT_NE(daemon.log().find("slice 1 exited with status 0, restarting it"), std::string::npos) << daemon.log();
}

// Every VLAN id a message for vCenter names ("VLAN 300-310,320 added on ...", "VM web-01 added to VLAN 100
// on ...").
std::vector<int> vlansNamed(std::string const& events) {
  std::vector<int> ids;
  std::regex const message(R"(VLAN ([0-9][0-9,\-]*))");
  for (auto it = std::sregex_iterator(events.begin(), events.end(), message); it != std::sregex_iterator(); ++it) {
    BrixUtils::VlanIdSet::Ptr const set(new BrixUtils::VlanIdSet());
    EXPECT_TRUE(BrixUtils::computeVlanSet(set, (*it)[1].str())) << (*it)[1].str();
    for (Orb::U16 v = 1; v <= 4094; ++v)
      if (set->vlan(v)) ids.push_back(v);
  }
  return ids;
}

TEST_F(VlanEndToEndTest, AReloadThatTurnsAutoVlanOnAndNarrowsTheRangeOpensNothingOutsideIt) {
  std::string config =
      std::regex_replace(readFile(daemon.config()), std::regex(R"("autoVlan": true)"), R"("autoVlan": false)");
  daemon.configIs(config);
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return tied(); }, kCorrelated)) << daemon.log();
  EXPECT_TRUE(vlans().byIntf.empty());
  config = std::regex_replace(config, std::regex(R"("autoVlan": false)"), R"("autoVlan": true)");
  daemon.configIs(std::regex_replace(config, std::regex(R"("allowedVlans": "1-4094")"), R"("allowedVlans": "1-150")"));
  daemon.reload();
  ASSERT_TRUE(daemon.waitFor([&] { return !vlans().byIntf.empty(); }, 20.0)) << daemon.log();
  // The messages reach the simulated vCenter on its worker thread.
  ASSERT_TRUE(daemon.waitFor(
      [&] { return readFile(daemon.dir() / "events.jsonl").find("opened") != std::string::npos; }, 30.0));
  std::this_thread::sleep_for(std::chrono::duration<double>(daemon.realSeconds(5.0)));
  std::string const events = readFile(daemon.dir() / "events.jsonl");
  std::vector<int> const named = vlansNamed(events);
  EXPECT_FALSE(named.empty()) << events;
  for (int v : named) EXPECT_LE(v, 150) << events;
  Vlans const now = vlans();
  for (auto const& [intf, set] : now.byIntf) EXPECT_FALSE(set->vlan(300)) << now.text();
}

}  // namespace
}  // namespace EndToEnd
