// guestwatchd's state files while its processes are killed mid-write and while their file system is full.
#include <gtest/gtest.h>
#include <jansson.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/e2e/SavedState.h"

namespace EndToEnd {
namespace {

// The update connection reads the inventory on its second poll, 30 s after it opened.
constexpr double kSync = 75.0;

struct StateFileFaultsTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::string const inventory = readFile(daemon.dir() / "sim-inventory.json");

  std::string accessVlanOf(char const* portGroup) const {
    return textOf(field(daemon.status(), {"portGroup", portGroup, "accessVlanId"}));
  }
  // The simulated vCenter with dv-web on `vlan`.
  void webVlanIs(int vlan) const {
    std::ofstream(daemon.dir() / "sim-inventory.json")
        << std::regex_replace(inventory, std::regex(R"("name": "dv-web", "vlan": 100)"),
                              "\"name\": \"dv-web\", \"vlan\": " + std::to_string(vlan));
  }
};

// Why the state file at `path` would not load; empty when it would (or when there is none). The daemon's
// own (state.json) lists the slices with state, each slice's (state.json.N) holds its entities.
std::string stateFileFault(fs::path const& path) {
  if (!fs::exists(path)) return "";
  if (path.extension() == ".json") {
    Json const state = parse(readFile(path));
    if (!state) return "no JSON";
    return json_is_array(field(state, {"slicesWithState"})) ? "" : "no slice list";
  }
  std::string refusal;
  return savedState(path, path.extension().string().substr(1), &refusal) ? "" : refusal;
}

// Files beside the state files that are none of them: a slice's state file names the one records file it uses,
// and the daemon holds its lock beside its own.
std::vector<std::string> leftovers(fs::path const& dir) {
  std::vector<std::string> out;
  for (auto const& entry : fs::directory_iterator(dir)) {
    std::string const name = entry.path().filename().string();
    if (name == ".state.json.lock") continue;
    bool const slice = std::regex_match(name, std::regex(R"(state\.json\.[0-9]+)"));
    bool const records = name.starts_with(".state.json.") &&
                         textOf(field(parse(readFile(dir / name.substr(1, name.rfind('.') - 1))), {"data"})) == name;
    if ((name.starts_with("state.json.") && !slice) || (name.starts_with(".state.json.") && !records))
      out.push_back(name);
  }
  return out;
}

// Nothing but the state files stays in `dir`: a write in progress has its temporary there for a moment, one that
// a kill cut short would keep it.
void expectNoLeftovers(DaemonProcess const& daemon, fs::path const& dir) {
  EXPECT_TRUE(daemon.waitFor([&] { return leftovers(dir).empty(); }, 5.0)) << ::testing::PrintToString(leftovers(dir));
}

// `kills` kills of the slice's process, each some time between `fromMs` and `toMs` of real time after the
// start, the inventory different at every other start: every start loads the last file completed.
void killedWhileRunning(StateFileFaultsTest& t, int kills, int fromMs, int toMs) {
  DaemonProcess& daemon = t.daemon;
  std::mt19937 random(25);
  std::uniform_int_distribution<int> runMs(fromMs, toMs);
  for (int kill = 0; kill < kills; ++kill) {
    t.webVlanIs(100 + kill % 2);
    daemon.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(runMs(random)));
    // The slice first, then the daemon that would restart it (and may be writing its record of it).
    if (auto const slice = json_integer_value(field(parse(daemon.processes()), {"slices", "1", "pid"})); slice > 0)
      ::kill(static_cast<pid_t>(slice), SIGKILL);
    daemon.killAll();
    for (char const* name : {"state.json", "state.json.1"})
      ASSERT_EQ(stateFileFault(daemon.dir() / name), "") << name << " after kill " << kill;
  }
  EXPECT_EQ(daemon.logCount("refused, starting without it"), 0u) << daemon.log();

  t.webVlanIs(101);
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
  EXPECT_TRUE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
  ASSERT_TRUE(daemon.waitFor([&] { return t.accessVlanOf("dvportgroup-1") == "101"; }, kSync))
      << daemon.dump("guestwatch/status/session/1");
  EXPECT_EQ(json_object_size(field(daemon.status(), {"portGroup"})), 8u);
  EXPECT_EQ(daemon.logCount("refused, starting without it"), 0u);
  expectNoLeftovers(daemon, daemon.dir());
}

// A hundred kills in the first 1.5 s of real time, while a start writes: its first save writes all its records
// anew.
TEST_F(StateFileFaultsTest, KilledWhileWriting) { killedWhileRunning(*this, 100, 100, 1500); }

// Kills while the saves that follow append the records of what changed (the vShield heartbeat's every 5 s),
// between 15 s and 40 s of the daemon's clock.
TEST_F(StateFileFaultsTest, KilledWhileAppending) {
  killedWhileRunning(*this, 20, static_cast<int>(daemon.realSeconds(15.0) * 1000),
                     static_cast<int>(daemon.realSeconds(40.0) * 1000));
}

// Full while the status changes: logged once, the old file kept whole, written when space returns.
TEST_F(StateFileFaultsTest, FileSystemFull) {
  // A small file system of its own, in a mount namespace of the launcher's.
  if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no unprivileged mount namespace";
  fs::path const stateDir = daemon.dir() / "state";
  fs::create_directories(stateDir);
  daemon.stateFileIs(stateDir / "state.json");
  daemon.wrapperIs(
      {"unshare", "-rm", "sh", "-c", R"(mount -t tmpfs -o size=512k gw-state "$0" && exec "$@")", stateDir.string()});
  daemon.start();
  // The daemon's view of the folder.
  fs::path const seen = fs::path("/proc/" + std::to_string(daemon.pid()) + "/root") / stateDir.relative_path();
  fs::path const sliceFile = seen / "state.json.1";
  auto savedStatus = [&] { return savedState(sliceFile, "1"); };
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return daemon.connected() &&
               json_integer_value(field(savedStatus(), {"entities", "guestwatch/status/session", "1",
                                                        "vCenterSessionStatus", "sessionState"})) == 2;
      },
      kConnect))
      << daemon.log();

  // Fill it to the last block.
  {
    std::ofstream filler(seen / "filler", std::ios::binary);
    std::string const block(4096, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  std::string const before = readFile(sliceFile);
  std::string const savedBefore = dumped(savedStatus().get());
  // The inventory read changes the published status: the write fails.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.logCount("state.json.1 not saved") > 0; }, kSync)) << daemon.log();
  EXPECT_NE(daemon.logCount("No space left on device"), 0u) << daemon.log();
  ASSERT_TRUE(daemon.waitFor([&] { return json_object_size(field(daemon.status(), {"portGroup"})) == 8u; }, kSync));
  // Retried every second meanwhile, logged once.
  EXPECT_FALSE(daemon.waitFor([&] { return daemon.logCount("state.json.1 not saved") > 1; }, 5.0)) << daemon.log();
  EXPECT_TRUE(daemon.dumpHas("guestwatch/slice/running", "\"1\""));
  EXPECT_EQ(readFile(sliceFile), before);
  EXPECT_EQ(dumped(savedStatus().get()), savedBefore);

  fs::remove(seen / "filler");
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return json_object_size(field(savedStatus(), {"entities", "guestwatch/status/session", "1", "portGroup"})) ==
               8u;
      },
      10.0))
      << readFile(sliceFile) << stateFileFault(sliceFile);
  EXPECT_EQ(daemon.logCount("state.json.1 not saved"), 1u) << daemon.log();
  EXPECT_TRUE(daemon.connected());
  expectNoLeftovers(daemon, seen);
}

// A slice's state file where another slice's should be (moved there by hand, say): refused, so that the slice
// publishes nothing of the other's.
TEST_F(StateFileFaultsTest, AStateFileOfAnotherSliceIsRefused) {
  std::string const config = readFile(daemon.config());
  daemon.configIs(std::regex_replace(config, std::regex(R"("slice": "1")"), R"("slice": "2")"));
  daemon.start();
  fs::path const other = daemon.dir() / "state.json.2";
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return daemon.connected("2") && field(savedState(other, "2"), {"entities", "guestwatch/status/session", "2"});
      },
      kConnect))
      << daemon.log();
  daemon.stop();
  fs::rename(other, daemon.dir() / "state.json.1");

  daemon.configIs(config);
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, kConnect)) << daemon.log();
  EXPECT_EQ(daemon.logCount("state.json.1 refused, starting without it (kept as " +
                            (daemon.dir() / "state.json.1.refused").string() +
                            "): written for slice \"2\", not for slice \"1\""),
            1u)
      << daemon.log();
  EXPECT_FALSE(daemon.dumpHas("guestwatch/status/session", "\"2\"")) << daemon.dump("guestwatch/status/session");
  EXPECT_FALSE(daemon.dumpHas("bridging/input/dynvlan/allowedvlan", "guestwatch-2"));
  EXPECT_FALSE(daemon.dumpHas("bridging/input/dynvlan/vlan", "guestwatch-2"));
  EXPECT_FALSE(daemon.dumpHas("guestwatch/slice/running", "\"2\""));
}

}  // namespace
}  // namespace EndToEnd
