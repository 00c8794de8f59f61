// guestwatchd on the example switch and simulated vCenter with an https vShield session on the fake manager,
// while the manager answers as a hostile or careless one would: wires paged without end or over again,
// lists far longer than a manager holds, and a model as large as a manager can have. The read fails at once
// (the model keeps what it had, the session and its heartbeats go on, memory stays flat), and a large model
// is applied without holding the loop.
#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/vshield/FakeVshield.h"

namespace EndToEnd {
namespace {

// The first synchronisation comes 15 s after the session agent started, the next ones every 30 s.
constexpr double kFirstSync = 40.0;
constexpr double kNextSync = 45.0;

struct VshieldFaultsTest : ::testing::Test {
  std::unique_ptr<VshieldTest::FakeVshield> fake;
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  void SetUp() override {
    if (::access("/usr/bin/openssl", X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0)
      GTEST_SKIP() << "python3 or openssl not found";
    fake = std::make_unique<VshieldTest::FakeVshield>();
    std::string const session = R"("vshield": {"url": ")" + fake->url() + R"(", "username": ")" + fake->options().user +
                                R"(", "password": ")" + fake->options().password + R"(", "caFile": ")" +
                                fake->caFile() + R"("})";
    daemon.configIs(std::regex_replace(readFile(daemon.config()), std::regex(R"("vshield": \{[^}]*\})"), session));
    daemon.timeScaleIs(1.0);  // the fake manager keeps real time
    daemon.start();
  }

  std::string lastFault() const { return textOf(field(daemon.status(), {"restStatus", "lastFault"})); }
  long long requests() const { return json_integer_value(field(daemon.status(), {"restStatus", "requests"})); }
  long long vshieldState() const {
    return json_integer_value(field(daemon.status(), {"vShieldSessionStatus", "sessionState"}));
  }
  std::string model() const { return dumped(field(daemon.status(), {"vs"})); }
  // The pages of wires the manager was asked for so far.
  std::size_t wirePages() const {
    auto const all = fake->requests();
    return std::ranges::count_if(
        all, [](VshieldTest::FakeRequest const& r) { return r.path.starts_with("/api/2.0/vdn/virtualwires?"); });
  }
  // The event-log lines of the daemon's log.
  std::string events() const {
    std::istringstream in(daemon.log());
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("%")) out += line + "\n";
    return out;
  }
  // The resident memory of the slice's process, in MiB.
  double sliceMiB() const {
    auto const pid = json_integer_value(field(parse(daemon.processes()), {"slices", "1", "pid"}));
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
  }
};

TEST_F(VshieldFaultsTest, AManagerThatPagesAmissOrListsBeyondItsBoundIsAFaultAndTheModelStays) {
  ASSERT_TRUE(daemon.waitFor([&] { return vshieldState() == 2 && model().find("virtualwire-2") != std::string::npos; },
                             kFirstSync))
      << daemon.log();
  std::string const before = model();
  struct Case {
    std::vector<std::string> commands;
    std::string fault;
  };
  std::string const wires = "/api/2.0/vdn/virtualwires: ";
  Case const cases[] = {
      {{"paging endless"}, wires + "a total of 1000000000000 virtual wires, more than 40000"},
      {{"wires 1500", "paging repeat"}, wires + "virtual wire virtualwire-1 again (page from 1024)"},
      {{"wires 1500", "paging ignore-start"}, wires + "a page that starts at 0 (page from 1024)"},
      {{"wires 199998"}, wires + "a total of 200000 virtual wires, more than 40000"},
      {{"records /api/2.0/vdn/map/cluster 200000"},
       "/api/2.0/vdn/map/cluster: malformed answer: more than 10000 clusterMapping records"},
  };
  double const startMiB = sliceMiB();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.fault);
    for (auto const& command : c.commands) fake->command(command);
    std::size_t const pages = wirePages();
    long long const asked = requests();
    auto const started = std::chrono::steady_clock::now();
    bool const faulted = daemon.waitFor([&] { return lastFault() == c.fault; }, kNextSync);
    std::cout << "[ figures ] " << c.fault << ": "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s, "
              << wirePages() - pages << " pages of wires, " << sliceMiB() << " MiB\n";
    ASSERT_TRUE(faulted) << lastFault();
    EXPECT_EQ(model(), before);
    EXPECT_LE(wirePages() - pages, 2u);
    // The heartbeats went on meanwhile, and the session stayed up.
    EXPECT_TRUE(daemon.waitFor([&] { return requests() > asked + 1; }, 15.0));
    EXPECT_EQ(vshieldState(), 2);
    for (char const* reset : {"paging normal", "wires 0", "records /api/2.0/vdn/map/cluster 0"}) fake->command(reset);
  }
  // Flat but for the allocator's keep (the address sanitizer holds up to 256 MiB of what was freed); an
  // endless manager used to cost 28 MiB a second.
  EXPECT_LT(sliceMiB() - startMiB, 512.0) << startMiB << " MiB at first";
  EXPECT_TRUE(daemon.connected());
}

// As many wires as the bound takes, read and applied while the slice still answers at once: the model is
// applied a share per turn of the loop.
TEST_F(VshieldFaultsTest, ALargeModelIsAppliedBetweenTurnsOfTheLoop) {
  ASSERT_TRUE(daemon.waitFor([&] { return vshieldState() == 2 && model().find("virtualwire-2") != std::string::npos; },
                             kFirstSync))
      << daemon.log();
  fake->command("wires 39998");
  fake->command("records /api/2.0/vdn/map/cluster 10000");
  // A small answer, timed while the model is read and applied; the whole status, which holds the model, is
  // looked at now and then only, apart from the timing.
  std::vector<std::string> const small{"show", "guestwatch", "vxlan", "segment", "pool", "no-such-pool"};
  double slowest = 0;
  int asked = 0;
  auto const started = std::chrono::steady_clock::now();
  bool const applied = daemon.waitFor(
      [&] {
        auto const at = std::chrono::steady_clock::now();
        daemon.show(small);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count());
        return ++asked % 25 == 0 && field(daemon.status(), {"vs", "vxlanSegment", "virtualwire-g39997"});
      },
      kNextSync + 90.0);
  std::cout << "[ figures ] 40000 wires and 10000 clusters: applied after "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
            << " s, the slowest answer " << slowest << " s, " << sliceMiB() << " MiB\n";
  ASSERT_TRUE(applied) << lastFault();
  // Applied whole in one turn, the model held the loop past the client's 5 s. What is left is the state
  // file's check once a second, which dumps a model this size in half a second (two under the sanitizer).
  EXPECT_LT(slowest, 4.0);
  // A whole status this size may take the client's time-out to dump under the sanitizer: asked again then.
  EXPECT_TRUE(daemon.waitFor([&] { return vshieldState() == 2; }, 30.0));
  EXPECT_TRUE(daemon.waitFor([&] { return daemon.connected(); }, 30.0)) << events();
}

}  // namespace
}  // namespace EndToEnd
