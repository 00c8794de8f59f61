// guestwatchd's VLAN inputs across a restart: what the state file kept of an earlier run is cleared once
// the inventory is followed, and the simulated vCenter's event log starts empty.
#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <regex>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/SavedState.h"

namespace EndToEnd {
namespace {

constexpr double kSynchronised = 75.0;  // the update connection reads the inventory on its second poll
constexpr char kAllowed[] = "bridging/input/dynvlan/allowedvlan";
constexpr char kInUse[] = "bridging/input/dynvlan/vlan";

struct VlanEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  void SetUp() override {
    fs::path const scenario = daemon.dir() / "sim-inventory.json";
    std::string text = readFile(scenario);
    text = std::regex_replace(text, std::regex(R"("vcenter": \{)"), R"("vcenter": {"eventLog": "events.jsonl", )");
    std::ofstream(scenario) << text;
    std::ofstream(daemon.dir() / "events.jsonl") << "left from an earlier simulation\n";
  }

  bool synchronised() const { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }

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
    json_object_set_new(inUse, "vlans", json_string("5,7,8,9"));
    ASSERT_EQ(json_dump_file(state.get(), file.c_str(), JSON_INDENT(1)), 0);
  }
};

TEST_F(VlanEndToEndTest, AnEarlierRunsInputsGoOnceTheInventoryIsFollowed) {
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return synchronised(); }, kSynchronised)) << daemon.log();
  EXPECT_EQ(readFile(daemon.dir() / "events.jsonl"), "") << "emptied when the simulation starts";
  daemon.stop();

  stateFileWithStaleInputs();
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas(kAllowed, "Ethernet9"); }, 20.0))
      << "the state file's inputs are loaded: " << daemon.log();
  EXPECT_TRUE(daemon.dumpHas(kInUse, "5,7,8,9"));
  ASSERT_TRUE(daemon.waitFor([&] { return !daemon.dumpHas(kAllowed, "Ethernet9"); }, kSynchronised))
      << daemon.dump(kAllowed);
  EXPECT_TRUE(daemon.dumpHas(kInUse, R"("vlans": "")")) << daemon.dump(kInUse);
}

}  // namespace
}  // namespace EndToEnd
