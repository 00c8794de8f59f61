// The vNIC counters commands on guestwatchd with the example scenario: each ends, and leaves no descriptor
// behind.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

constexpr double kSynchronised = 75.0;  // the update connection reads the inventory on its second poll

// Open descriptors of the daemon's processes (its process group).
std::size_t descriptors(pid_t group) {
  std::size_t count = 0;
  for (auto const& process : fs::directory_iterator("/proc")) {
    std::string const name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(process.path() / "stat");
    std::string line;
    std::getline(stat, line);
    auto const nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 > line.size()) continue;  // gone meanwhile
    std::istringstream fields(line.substr(nameEnd + 2));
    std::string state;
    pid_t parent = 0, pgrp = 0;
    fields >> state >> parent >> pgrp;
    if (pgrp != group) continue;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(process.path() / "fd", ignored); it != fs::directory_iterator(); ++it)
      ++count;
  }
  return count;
}

struct CountersEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  void SetUp() override { daemon.start(); }

  std::string show(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--socket", (daemon.dir() / "cli.sock").string(), "--timeout", "5"});
    std::ostringstream out;
    Client::runGuestWatch(words, out, out);
    return out.str();
  }
};

// Until the interface entries carry their hosts and switches, a counters command finds no switch to ask
// and ends at once with nothing written; the tables themselves are tested on a status built directly.
TEST_F(CountersEndToEndTest, EveryCountersCommandEndsAndLeavesNoDescriptor) {
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.dumpHas("agents/1", "\"initialSync\": true"); }, kSynchronised))
      << daemon.log();
  std::size_t const before = descriptors(daemon.pid());
  struct Case {
    std::vector<std::string> words;
    char const* answer;
  } const cases[] = {
      {{"show", "guestwatch", "interface", "Ethernet2", "None", "vnic", "counters"}, "guestwatch: nothing to show\n"},
      {{"show", "guestwatch", "interface", "Ethernet2", "Port-Channel1", "vnic", "counters"},
       "guestwatch: nothing to show\n"},
      {{"show", "guestwatch", "vm", "\"vm-1\"", "Ethernet2", "True", "Network", "adapter", "1", "vnic", "counters"},
       "guestwatch: nothing to show\n"},
      {{"show", "guestwatch", "vm", "\"vm-1\"", "Ethernet2", "False", "Network", "adapter", "1", "vnic", "counters"},
       "guestwatch: nothing to show\n"},
      {{"show", "guestwatch", "vm", "vm-1", "vnic", "counters"},
       "% Usage: show guestwatch vm \"VM-REFERENCE\" INTERFACE True|False VNIC-LABEL vnic counters\n"},
      {{"show", "guestwatch", "interface", "Ethernet2", "None", "vnic", "summary"}, "TBD\n"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(show(c.words), c.answer) << c.words[2];
    // A count may catch a descriptor open for a moment (the state file being replaced), the first one too:
    // a leaked one stays.
    EXPECT_TRUE(daemon.waitFor([&] { return descriptors(daemon.pid()) <= before; }, 2.0))
        << c.words[2] << ": " << descriptors(daemon.pid()) << " descriptors, " << before << " before";
  }
}

}  // namespace
}  // namespace EndToEnd
