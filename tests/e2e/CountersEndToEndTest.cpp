// The vNIC counters commands on guestwatchd with the example scenario and its counters: the tables once the
// host query has tied the uplinks to the interfaces, vCenter's failure as a refusal the client exits 1 on, and
// no descriptor left behind by any of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/ClientOptions.h"
#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

// The name holds printf conversions, so a table that took it as a format string would not print it
// unchanged and the rows expected below would not match.
constexpr char kOddName[] = "db-%s%n-01";

std::vector<std::string> const kEthernet2{"show", "guestwatch", "interface", "Ethernet2", "None", "vnic", "counters"};
std::vector<std::string> const kEthernet5{"show",           "guestwatch", "interface", "Ethernet5",
                                          "Port-Channel10", "vnic",       "counters"};
// The quotes belong to the word: a bare vm-1 is answered with the usage line in the cases below.
// With True the expected text has the header above the row; with False, in the vm-3 case, the row
// stands alone.
std::vector<std::string> const kWeb01{"show", "guestwatch",        "vm",   "\"vm-1\"", "Ethernet2",
                                      "True", "Network adapter 1", "vnic", "counters"};

std::string const kIntfColumns =
    "VM Name             vNic                                   Input Pkt/Byte/%                  Output Pkt/Byte/%\n";
std::string const kEthernet2Headings = "Physical Intf: Ethernet2\nHost: esx-01.lab/dvs-lab/uplink1\n";
std::string const kWeb01Header =
    "Switch : leaf1(192.168.1.10)\n" + kEthernet2Headings +
    "VM Name             vNic                                     Input Pkt/Byte                    Output Pkt/Byte\n";

struct CountersEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // Has to come before start(), which is when the scenario is taken. The new text is a
  // std::regex_replace format, in which $ is special and % is not, so the name arrives unchanged.
  void SetUp() override { daemon.scenarioEdit(R"("name": "db-01")", std::string(R"("name": ")") + kOddName + "\""); }

  // Once the VMs behind an interface and behind the port-channel are published, both tables list them.
  bool correlated() const {
    // Only the output is searched: a refusal goes to err and so counts as not yet ready.
    return daemon.reply(kEthernet2).out.find("web-01") != std::string::npos &&
           daemon.reply(kEthernet5).out.find(kOddName) != std::string::npos;
  }
};

struct Case {
  std::vector<std::string> words;
  int status;
  std::string out;
  std::string err;
};

TEST_F(CountersEndToEndTest, TablesOnceTheInterfacesShowTheirHostsAndNoDescriptorLeft) {
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return correlated(); }, kCorrelated)) << daemon.show(kEthernet2) << daemon.log();
  std::size_t const before = daemon.descriptors();
  std::string const db01Row = std::string(kOddName) + "          Network adapter 1";
  Case const cases[] = {
      {kEthernet2, Client::kExitOk,
       kEthernet2Headings + kIntfColumns +
           "web-01              Network adapter 1                  9090/ 11700000/100.0                3030/ "
           "2400000/100.0\n"
           "Summary                                                9090/ 11700000/100.0                3030/ "
           "2400000/100.0\n"
           "\n",
       ""},
      // A member of a port-channel: the port-channel's VMs; the member's host.
      {kEthernet5, Client::kExitOk,
       "Port-Channel10\nPhysical Intf: Ethernet5\nHost: esx-03.lab/dvs-lab/uplink1\n" + kIntfColumns +
           "tenant-01           Network adapter 1                        0/     0/  0.0                    0/      0/  "
           "0.0\n"
           "tenant-01           Network adapter 2                        0/     0/  0.0                    0/      0/  "
           "0.0\n" +
           db01Row +
           "                      250/ 32000/100.0                  510/ 640000/100.0\n"
           "Summary                                                    250/ 32000/100.0                  510/ "
           "640000/100.0\n"
           "\n",
       ""},
      {kWeb01, Client::kExitOk,
       kWeb01Header + "web-01              Network adapter 1                        9090/ 11700000                     "
                      " 3030/ 2400000\n",
       ""},
      {{"show", "guestwatch", "vm", "\"vm-3\"", "Port-Channel10", "False", "Network adapter 1", "vnic", "counters"},
       Client::kExitOk,
       db01Row + "                            250/ 32000                        510/ 640000\n",
       ""},
      {{"show", "guestwatch", "interface", "Ethernet9", "None", "vnic", "counters"},
       Client::kExitErrorAnswer,
       "",
       "guestwatch: no vNIC counters for Ethernet9: no VM on a distributed port behind it, or vCenter is not "
       "connected (`show guestwatch all` lists the interfaces and their VMs)\n"},
      // Told by the client, which knows the command's form.
      {{"show", "guestwatch", "vm", "vm-1", "vnic", "counters"},
       Client::kExitUsage,
       "",
       "guestwatch: vm needs a quoted VM reference, an interface, True or False, a vNIC label and vnic counters\n"
       "usage: show guestwatch vm \"VM-REFERENCE\" INTERFACE True|False VNIC-LABEL vnic counters\n"},
      {{"show", "guestwatch", "interface", "Ethernet2", "None", "vnic", "summary"}, Client::kExitOk, "TBD\n", ""},
  };
  for (auto const& c : cases) {
    auto const r = daemon.reply(c.words);
    EXPECT_EQ(r.status, c.status) << c.words[3];
    EXPECT_EQ(r.out, c.out) << c.words[3];
    EXPECT_EQ(r.err, c.err) << c.words[3];
    EXPECT_TRUE(daemon.descriptorsBackTo(before))
        << c.words[3] << ": " << daemon.descriptors() << " open, " << before << " before";
  }
}

// vCenter stops answering after the host query: the headings, then the refusal, well before the client gives up.
TEST_F(CountersEndToEndTest, UnreachableVcenterIsARefusalAfterTheHeadings) {
  // The outage at 180 leaves room for the wait of up to kCorrelated, 125 seconds, in which the
  // tables must fill.
  daemon.timelineIs(R"({"at": 180, "unreachable": 600})");
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return correlated(); }, kCorrelated)) << daemon.show(kEthernet2) << daemon.log();
  std::size_t const before = daemon.descriptors();
  // Longer than the default 5 seconds of reply(), so that the daemon's own refusal can arrive
  // before the client's timeout ends the exchange.
  constexpr double kPatience = 20.0;
  std::string const refusal = "% No counters from vCenter: ";
  // Until the outage begins the command succeeds, so it is repeated. The 240 seconds are checked
  // between polls, and one poll can itself take up to kPatience.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.reply(kEthernet2, kPatience).err.starts_with(refusal); }, 240.0))
      << daemon.show(kEthernet2) << daemon.log();
  // The interface's output stops before its column line; the VM's column line is part of
  // kWeb01Header and so is still printed.
  for (auto const& [words, headings] : {std::pair{kEthernet2, kEthernet2Headings}, std::pair{kWeb01, kWeb01Header}}) {
    auto const r = daemon.reply(words, kPatience);
    EXPECT_EQ(r.status, Client::kExitErrorAnswer) << words[2];
    EXPECT_EQ(r.out, headings) << words[2];
    // The first newline is also the last character, so the refusal is one line, whatever reason
    // follows the prefix.
    EXPECT_TRUE(r.err.starts_with(refusal) && r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1)
        << words[2] << ": " << r.err;
    EXPECT_TRUE(daemon.descriptorsBackTo(before))
        << words[2] << ": " << daemon.descriptors() << " open, " << before << " before";
  }
}

}  // namespace
}  // namespace EndToEnd
