// guestwatchd on the vCenter simulator while the simulator goes away, stalls or refuses the login.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/vmwarevi/soap/TestVcsim.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/faults/SpoilingFront.h"
#include "tests/soap/VcsimSwitch.h"

namespace EndToEnd {
namespace {

using VmwareVI::Soap::SoapTest::escaped;
using VmwareVI::Soap::SoapTest::TestCertificate;
using VmwareVI::Soap::SoapTest::Vcsim;
using VmwareVI::Soap::SoapTest::vcsimPath;

// Reconnecting waits for a poll (30 s apart while not connected), reading the inventory for the next one.
constexpr double kResync = 150.0;

std::string dumped(json_t const* at) {
  if (!at) return "";
  char* text = json_dumps(at, JSON_SORT_KEYS);
  std::string out(text);
  free(text);
  return out;
}

struct VcenterFaultsTest : ::testing::Test {
  TestCertificate certificate;
  std::unique_ptr<Vcsim> sim;
  std::unique_ptr<SpoilingFront> front;
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  void SetUp() override {
    if (vcsimPath().empty() || ::access("/usr/bin/openssl", X_OK) != 0)
      GTEST_SKIP() << "vcsim (or openssl) not found: build it into " GW_VCSIM_DIR " with vcsim's build.sh";
    daemon.timeScaleIs(1.0);  // the simulator keeps real time, its time-outs too
  }
  void simIs(std::vector<std::string> const& extra) {
    std::vector<std::string> args = vcsimSwitchArgs(certificate.vcsimArgs());
    args.insert(args.end(), extra.begin(), extra.end());
    sim = std::make_unique<Vcsim>(args);
  }
  void control(std::vector<std::string> const& args) const {
    sim->control(args, escaped(kVcsimUser) + ":" + escaped(kVcsimPassword));
  }
  std::string vlans() const {
    return textOf(field(parse(daemon.dump("bridging/input/dynvlan/vlan")), {"guestwatch-1", "vlans"}));
  }
  long long slicePid(char const* slice = "1") const {
    return json_integer_value(field(parse(daemon.processes()), {"slices", slice, "pid"}));
  }
  // The simulator with its SOAP trace, the daemon on it behind a front, until the interfaces show their hosts.
  void startBehindAFront() {
    simIs({"-trace", "-trace-file", trace().string()});
    front = std::make_unique<SpoilingFront>(sim->url());
    daemon.configIs(vcsimConfiguration(front->url(), certificate.certificate()));
    daemon.start();
    ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected() && !interfaceEntries().empty(); }, kResync))
        << daemon.log();
  }
  // The simulator's SOAP trace (its -trace-file).
  fs::path trace() const { return daemon.dir() / "vcsim-trace.txt"; }
  // "I" for each Login and "O" for each Logout the simulator received, in order.
  std::string sessionCalls() const {
    std::string const text = readFile(trace());
    std::regex const call(R"(<Log(in|out) xmlns="urn:vim25">)");
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
      out += (*it)[1] == "in" ? "I" : "O";
    return out;
  }
  // The interfaces' entries, once the host query has placed the hosts' uplinks on them.
  std::string interfaceEntries() const {
    Json const s = daemon.status();
    return textOf(field(s, {"intfStatus", "Ethernet1/1", "hostName"})).empty() ? "" : dumped(field(s, {"intfStatus"}));
  }
};

// Samples outputs until it stops: each output's values in order, a repeat kept once. The last round
// begins once stop() is called, so the values at the stop are among those seen.
class Samples {
 public:
  using Output = std::function<std::string()>;
  explicit Samples(std::vector<Output> outputs)
      : outputs_(std::move(outputs)), seen_(outputs_.size()), thread_([this] {
          for (bool last = false; !last;) {
            last = done_;
            for (std::size_t i = 0; i < outputs_.size(); ++i)
              if (std::string const now = outputs_[i](); seen_[i].empty() || seen_[i].back() != now)
                seen_[i].push_back(now);
            if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
        }) {}
  ~Samples() { stop(); }
  std::vector<std::vector<std::string>> const& stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  std::vector<Output> const outputs_;
  std::vector<std::vector<std::string>> seen_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

TEST_F(VcenterFaultsTest, SimulatorKilledAndRestarted) {
  simIs({});
  // The restarted simulator has "gw-stays" again (added first, it keeps its key), not "gw-goes".
  control({"dvpg.add", "DVS0", "gw-stays", "200"});
  control({"dvpg.add", "DVS0", "gw-goes", "300"});
  daemon.configIs(vcsimConfiguration(sim->url(), certificate.certificate()));
  daemon.start();
  auto const synced = [&](bool withGoes) {
    return daemon.connected() && daemon.dumpHas("agents/1", "\"initialSync\": true") &&
           portGroupPublished(daemon.status(), "gw-stays", "200") &&
           portGroupPublished(daemon.status(), "gw-goes", "300") == withGoes && !interfaceEntries().empty();
  };
  ASSERT_TRUE(daemon.waitFor([&] { return synced(true); }, kResync)) << daemon.dump("guestwatch/status/session/1");
  // What must not flap: the interfaces' entries, the VLANs in use, the allowed VLANs and the port groups
  // apart from the vanished one's going.
  std::vector<Samples::Output> const outputs = {[&] { return interfaceEntries(); }, [&] { return vlans(); },
                                                [&] { return daemon.dump("bridging/input/dynvlan/allowedvlan"); },
                                                [&] { return dumped(field(daemon.status(), {"portGroup"})); }};
  std::vector<std::string> before;
  for (auto const& output : outputs) before.push_back(output());

  Samples samples(outputs);
  sim->stop();
  ASSERT_TRUE(daemon.waitFor([&] { return !daemon.connected(); }, 90.0)) << daemon.log();
  sim->restart();
  control({"dvpg.add", "DVS0", "gw-stays", "200"});
  ASSERT_TRUE(daemon.waitFor([&] { return synced(false); }, kResync))
      << daemon.dump("guestwatch/status/session/1") << daemon.log();
  auto const& seen = samples.stop();
  // Each output went from its value before straight to its value after, if at all.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::vector<std::string> expected{before[i]};
    if (std::string const after = outputs[i](); after != before[i]) expected.push_back(after);
    EXPECT_EQ(seen[i], expected) << "output " << i;
  }
  EXPECT_EQ(interfaceEntries(), before[0]);
  EXPECT_EQ(vlans(), before[1]);
  // The port groups less gw-goes.
  Json const portGroups = parse(before[3]);
  char const* key;
  json_t* pg;
  void* next;
  json_object_foreach_safe(portGroups.get(), next, key, pg) {
    if (textOf(json_object_get(pg, "pgName")) == "gw-goes") json_object_del(portGroups.get(), key);
  }
  EXPECT_EQ(dumped(field(daemon.status(), {"portGroup"})), dumped(portGroups.get()));
}

// Whether the process has ended (gone, or a zombie not yet reaped).
bool ended(long long pid) {
  std::string const stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  auto const state = stat.rfind(')');
  return stat.empty() || (state != std::string::npos && stat.substr(state + 2, 1) == "Z");
}

// SIGTERM while a call of each connection drips: the calls under way are given up, both sessions are
// logged out, and the slice ends well before the supervisor would kill it (10 s).
TEST_F(VcenterFaultsTest, AStopDuringADrippingCallLogsOutAndEndsTheSlice) {
  ASSERT_NO_FATAL_FAILURE(startBehindAFront());
  ASSERT_EQ(sessionCalls(), "II");
  long long const slice = slicePid();
  front->dripIs(true);
  // The host query, every 30 s, is then under way on the first connection.
  std::this_thread::sleep_for(std::chrono::seconds(35));
  auto const stopping = std::chrono::steady_clock::now();
  ::kill(daemon.pid(), SIGTERM);
  ASSERT_TRUE(daemon.waitFor([&] { return ended(slice); }, 15.0));
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(8));
  EXPECT_EQ(sessionCalls(), "IIOO");
}

// A call that times out ends its session with a Logout before the next Login; the update connection,
// whose wait the server answers late, resumes in its session.
TEST_F(VcenterFaultsTest, ATimedOutSessionIsLoggedOutBeforeTheNextLogin) {
  ASSERT_NO_FATAL_FAILURE(startBehindAFront());
  front->dripIs(true);
  // The next host query drips past the receive time-out (60 s).
  ASSERT_TRUE(daemon.waitFor([&] { return !daemon.connected(); }, 150.0)) << daemon.log();
  front->dripIs(false);
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected() && sessionCalls().size() >= 4; }, 90.0))
      << daemon.log() << sessionCalls();
  std::string const calls = sessionCalls();
  // The timed-out session, and the update connection the new one replaces, are logged out.
  EXPECT_EQ(calls.substr(0, 3), "IIO") << calls;
  // Stop once no Login is under way: a Login the stop cuts short leaves no session here to log out.
  std::string settled;
  auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        if (std::string const now = sessionCalls(); now != settled) {
          settled = now;
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > std::chrono::seconds(5);
      },
      60.0))
      << sessionCalls();
  daemon.stop();
  std::string const all = sessionCalls();
  EXPECT_EQ(std::count(all.begin(), all.end(), 'I'), std::count(all.begin(), all.end(), 'O')) << all << daemon.log();
}

// Each request ends by the receive time-out, so the SOAP thread wakes for the next one: the stall rule (no
// wake-up for the time-out plus 60 s) does not fire, the slice keeps trying, and the other slice, on another
// vCenter, is not touched.
TEST_F(VcenterFaultsTest, AnswersSlowerThanTheReceiveTimeOut) {
  simIs({"-delay", "65000"});
  std::string config = vcsimConfiguration(sim->url(), certificate.certificate());
  config.insert(config.rfind("]}"), R"(, {"slice": "2", "vcenter": {"url": "sim:sim-inventory.json",
    "username": "administrator@vsphere.local", "passwordFile": "vcenter.password"}})");
  daemon.configIs(config);
  auto const started = std::chrono::steady_clock::now();
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.connected("2"); }, 20.0)) << daemon.log();
  auto const pid = [&](char const* slice) {
    return json_integer_value(field(parse(daemon.processes()), {"slices", slice, "pid"}));
  };
  long long const one = pid("1"), two = pid("2");
  double const changed = json_number_value(field(daemon.status("2"), {"vCenterSessionStatus", "lastStateChangeTime"}));
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.log().find("nothing received for 60 s") != std::string::npos; }, 90.0))
      << daemon.log();
  EXPECT_NE(json_integer_value(field(daemon.status(), {"vCenterSessionStatus", "sessionState"})), 2);

  // Past the stall limit, with a poll after it.
  double const waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(daemon.waitFor([&] { return pid("1") != one; }, 160.0 - waited)) << daemon.log();
  std::string const log = daemon.log();
  EXPECT_EQ(log.find("Loss of connectivity to vCenter"), std::string::npos) << log;
  EXPECT_EQ(pid("2"), two);
  EXPECT_TRUE(daemon.connected("2"));
  EXPECT_EQ(json_number_value(field(daemon.status("2"), {"vCenterSessionStatus", "lastStateChangeTime"})), changed);
}

}  // namespace
}  // namespace EndToEnd
