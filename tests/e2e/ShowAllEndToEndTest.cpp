// "show guestwatch all" on guestwatchd with the example: once the host query has tied the uplinks to the
// switch's interfaces, the document lists every neighbour switch, interface and VM behind it; with "mac" it
// is the detail view of that VM. One VM's name carries '%' conversions, which must reach the client as data.
#include <gtest/gtest.h>
#include <jansson.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/cmdreq/UnixSocket.h"
#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

// Taken as a printf format, these conversions would read arguments that do not exist, and %n would
// write through one. The expected rows and the table hold the name unchanged, so any formatting of
// it shows up as a difference.
constexpr char kOddName[] = "db-%d%s%n-01";

using Rows = std::set<std::string>;

// Switch key, interface, then the interface's host, switch and uplink texts.
Rows const kInterfaces = {
    "leaf1(192.168.1.10) Ethernet2 | esx-01.lab | dvs-lab | uplink1",
    "leaf1(192.168.1.10) Ethernet4 | esx-02.lab | dvs-lab | uplink1",
    "leaf1.lab Ethernet1 | esx-01.lab | vSwitch0 | vmnic0",
    "leaf1.lab Ethernet3 | esx-02.lab | vSwitch0 | vmnic0",
    "leaf1.lab Ethernet5 | esx-03.lab | dvs-lab | uplink1",
    "leaf1.lab Ethernet6 | esx-03.lab | dvs-lab | uplink2",
    "oob-sw1 GigabitEthernet1/0/7 | esx-03.lab | vSwitch0 | vmnic2",
};

// Interface and MAC, then the VM's name, vNIC, port group, VLAN, power, fault tolerance and logical switch.
std::string const kDb01 =
    std::string(" 00:50:56:aa:03:01 | ") + kOddName + " | Network adapter 1 | dv-db | 200 | up | primary | -";
// A VM appears once for each interface its traffic can take: esx-03.lab has dvs-lab uplinks on
// Ethernet5 and Ethernet6, so db-01's one vNIC gives two rows and tenant-01's two vNICs give four.
// kDb01 starts with a space so that either interface name can go before it, and it must stay
// defined above this set, which is initialized from it.
Rows const kVms = {
    "Ethernet1 00:50:56:aa:01:02 | app-01 | Network adapter 1 | VM Network | 10 | up | notConfigured | -",
    "Ethernet2 00:50:56:aa:01:01 | web-01 | Network adapter 1 | dv-web | 100 | up | notConfigured | -",
    "Ethernet3 00:50:56:aa:02:02 | app-02 | Network adapter 1 | VM Network | 10 | up | notConfigured | -",
    "Ethernet3 00:50:56:aa:02:04 | test-01 | Network adapter 1 | VM Network | 10 | down | notConfigured | -",
    "Ethernet4 00:50:56:aa:02:01 | web-02 | Network adapter 1 | dv-web | 100 | up | notConfigured | -",
    "Ethernet4 00:50:56:aa:02:03 | app-02 | Network adapter 2 | dv-trunk | trunk | up | notConfigured | -",
    "Ethernet5" + kDb01,
    "Ethernet5 00:50:56:aa:03:02 | tenant-01 | Network adapter 1 | vxw-web-tier | native | up | notConfigured | "
    "web-tier 5001 vlan 120",
    "Ethernet5 00:50:56:aa:03:03 | tenant-01 | Network adapter 2 | vxw-db-tier | native | up | notConfigured | "
    "db-tier 5002 vlan 120",
    "Ethernet6" + kDb01,
    "Ethernet6 00:50:56:aa:03:02 | tenant-01 | Network adapter 1 | vxw-web-tier | native | up | notConfigured | "
    "web-tier 5001 vlan 120",
    "Ethernet6 00:50:56:aa:03:03 | tenant-01 | Network adapter 2 | vxw-db-tier | native | up | notConfigured | "
    "db-tier 5002 vlan 120",
};

// A missing member, a member that is no string and a null object all give an empty text, so an
// incomplete document ends as a differing row and not as a crash.
std::string text(json_t const* object, char const* member) { return textOf(json_object_get(object, member)); }

// Gives "-" for a VM whose object has no logicalSwitch, else name, VNI and transport VLAN, e.g.
// "web-tier 5001 vlan 120". A number that is missing reads as 0 and so fails the comparison.
std::string logicalSwitch(json_t const* vm) {
  if (!json_object_get(vm, "logicalSwitch")) return "-";
  return text(vm, "logicalSwitch") + " " + std::to_string(json_integer_value(json_object_get(vm, "vni"))) + " vlan " +
         std::to_string(json_integer_value(json_object_get(vm, "transportVlan")));
}

// What a VM object repeats of its interface and the session.
std::string context(json_t const* vm) {
  // The two flags are tested in opposite ways so that a missing one never looks right: without
  // inVmotion the text says "moving", without nsxConnected it says "no-nsx", and the expected text
  // has "still" and "nsx".
  return text(vm, "host") + " " + text(vm, "switch") + " " + text(vm, "interface") + " " + text(vm, "datacenter") +
         " " + text(vm, "vCenterUrl") + " " + text(vm, "macAddress") +
         (json_is_false(json_object_get(vm, "inVmotion")) ? " still" : " moving") +
         (json_is_true(json_object_get(vm, "nsxConnected")) ? " nsx" : " no-nsx") + " " + text(vm, "vmType");
}

// One show-all document as rows, and the VM objects that disagree with their interface or the session.
struct Document {
  std::string renderMode;
  Rows interfaces;
  Rows vms;
  std::vector<std::string> wrong;

  // Walks switches, their interfaces and the VMs of each. An answer that is no JSON or lacks
  // "switches" gives no rows, as Jansson's loop over a null object ends at once; mismatch() then
  // reports the difference, which lets a test poll before the daemon has anything to show.
  Document(Json const& root, std::string const& url) : renderMode(textOf(field(root, {"_renderMode"}))) {
    char const* key;
    json_t* sw;
    // The cast only satisfies the macro, which takes a non-const pointer; the loop changes nothing
    // in the document.
    json_object_foreach(const_cast<json_t*>(field(root, {"switches"})), key, sw) {
      std::string const switchKey = key;
      char const* name;
      json_t* intf;
      json_object_foreach(json_object_get(sw, "intfs"), name, intf) {
        std::string const host = text(intf, "hostName"), vswitch = text(intf, "switchName");
        interfaces.insert(switchKey + " " + name + " | " + host + " | " + vswitch + " | " + text(intf, "uplinkName"));
        char const* mac;
        json_t* vm;
        json_object_foreach(json_object_get(intf, "vms"), mac, vm) {
          // The switch is left out of a VM's row. That loses nothing here because the interface
          // names in kInterfaces differ across all the switches; with a name used twice, equal
          // rows would merge in the set.
          vms.insert(std::string(name) + " " + mac + " | " + text(vm, "vmName") + " | " + text(vm, "vNic") + " | " +
                     text(vm, "portGroup") + " | " + text(vm, "vlan") + " | " + text(vm, "powerStatus") + " | " +
                     text(vm, "failoverToleranceState") + " | " + logicalSwitch(vm));
          // Built from the enclosing interface and the keys, in the order in which context() joins
          // the VM's own members; change both together. For app-01 it starts "esx-01.lab vSwitch0
          // Ethernet1 DC-Lab". As mac is the VM's key in "vms", this also checks that the key
          // equals its macAddress member.
          std::string const want =
              host + " " + vswitch + " " + name + " DC-Lab " + url + " " + mac + " still nsx virtualMachine";
          if (context(vm) != want) wrong.push_back(context(vm) + " instead of " + want);
        }
      }
    }
  }
};

// Keeps the rows that contain the part anywhere. For db-01's MAC these are two, one on Ethernet5
// and one on Ethernet6.
Rows filtered(Rows const& rows, std::string const& part) {
  Rows kept;
  for (auto const& r : rows)
    if (r.find(part) != std::string::npos) kept.insert(r);
  return kept;
}

std::string joined(Rows const& rows) {
  std::string text;
  for (auto const& r : rows) text += r + "\n";
  return text;
}

struct ShowAllEndToEndTest : ::testing::Test {
  // GoogleTest makes the fixture when its test is already the current one, so the name is
  // available in this initializer.
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  void SetUp() override {
    // The rename comes before start() so that the inventory the daemon works from already has the
    // name kDb01 expects. The quotes belong to the pattern and the replacement, which keeps the
    // scenario valid JSON.
    daemon.scenarioEdit(R"("name": "db-01")", std::string(R"("name": ")") + kOddName + "\"");
    daemon.start();
  }

  Document document(std::vector<std::string> const& filter = {}) const {
    std::vector<std::string> words{"--json", "show", "guestwatch", "all"};
    words.insert(words.end(), filter.begin(), filter.end());
    // The expected URL has the scenario's path within the daemon's directory, although the
    // configuration names the file as plain "sim:sim-inventory.json".
    return Document(parse(daemon.show(words)), "sim:" + (daemon.dir() / "sim-inventory.json").string());
  }
  // Where the document differs from the expected one; empty when it matches.
  static std::string mismatch(Document const& d, char const* renderMode, Rows const& vms) {
    // The interfaces are compared with the full kInterfaces whatever the filter, since a MAC
    // narrows only the VMs; hence the caller passes just the render mode and the VM rows. The text
    // shows what the document held, not what was expected.
    std::string diff;
    if (d.renderMode != renderMode) diff += "render mode " + d.renderMode + "\n";
    if (d.interfaces != kInterfaces) diff += "interfaces:\n" + joined(d.interfaces);
    if (d.vms != vms) diff += "VMs:\n" + joined(d.vms);
    for (auto const& w : d.wrong) diff += w + "\n";
    return diff;
  }
};

TEST_F(ShowAllEndToEndTest, ListsTheSwitchesInterfacesAndVmsAndTheDetailOfOneMac) {
  // The document fills up step by step after the start, so it is polled until it is complete; the
  // checks below rely on that. On failure the message asks for the document once more, so it may
  // show a later state than the last poll saw.
  ASSERT_TRUE(daemon.waitFor([&] { return mismatch(document(), "summary", kVms).empty(); }, kCorrelated))
      << mismatch(document(), "summary", kVms) << daemon.log();

  // Upper case as an operator types it: every switch and interface stays, only that VM's entries.
  EXPECT_EQ(mismatch(document({"mac", "00:50:56:AA:03:01"}), "detail", filtered(kVms, "00:50:56:aa:03:01")), "");
  EXPECT_EQ(mismatch(document({"mac", "00:00:00:00:00:00"}), "summary", kVms), "");
  // An address that no VM has still gives a detail view, with every interface and no VM rows.
  EXPECT_EQ(mismatch(document({"mac", "00:50:56:00:00:99"}), "detail", {}), "");
  // The agent lives on after all of them.
  EXPECT_EQ(mismatch(document(), "summary", kVms), "");
}

// The table as the client renders it: by neighbour switch, interfaces in natural order, Port-Channel10's members
// under it, one row per VM entry.
constexpr char kTable[] =
    "Switch leaf1(192.168.1.10)\n"
    "Interface             Host        Uplink   vSwitch   VM            vNIC               MAC                Port "
    "group    VLAN    Power  Flags\n"
    "Ethernet2             esx-01.lab  uplink1  dvs-lab   web-01        Network adapter 1  00:50:56:aa:01:01  dv-web   "
    "     100     up\n"
    "Ethernet4             esx-02.lab  uplink1  dvs-lab   app-02        Network adapter 2  00:50:56:aa:02:03  dv-trunk "
    "     trunk   up\n"
    "Ethernet4             esx-02.lab  uplink1  dvs-lab   web-02        Network adapter 1  00:50:56:aa:02:01  dv-web   "
    "     100     up\n"
    "\n"
    "Switch leaf1.lab\n"
    "Interface             Host        Uplink   vSwitch   VM            vNIC               MAC                Port "
    "group    VLAN    Power  Flags\n"
    "Ethernet1             esx-01.lab  vmnic0   vSwitch0  app-01        Network adapter 1  00:50:56:aa:01:02  VM "
    "Network    10      up\n"
    "Ethernet3             esx-02.lab  vmnic0   vSwitch0  app-02        Network adapter 1  00:50:56:aa:02:02  VM "
    "Network    10      up\n"
    "Ethernet3             esx-02.lab  vmnic0   vSwitch0  test-01       Network adapter 1  00:50:56:aa:02:04  VM "
    "Network    10      down\n"
    "Port-Channel10\n"
    "  Ethernet5           esx-03.lab  uplink1  dvs-lab   db-%d%s%n-01  Network adapter 1  00:50:56:aa:03:01  dv-db    "
    "     200     up     FT-primary\n"
    "  Ethernet5           esx-03.lab  uplink1  dvs-lab   tenant-01     Network adapter 1  00:50:56:aa:03:02  "
    "vxw-web-tier  native  up\n"
    "  Ethernet5           esx-03.lab  uplink1  dvs-lab   tenant-01     Network adapter 2  00:50:56:aa:03:03  "
    "vxw-db-tier   native  up\n"
    "  Ethernet6           esx-03.lab  uplink2  dvs-lab   db-%d%s%n-01  Network adapter 1  00:50:56:aa:03:01  dv-db    "
    "     200     up     FT-primary\n"
    "  Ethernet6           esx-03.lab  uplink2  dvs-lab   tenant-01     Network adapter 1  00:50:56:aa:03:02  "
    "vxw-web-tier  native  up\n"
    "  Ethernet6           esx-03.lab  uplink2  dvs-lab   tenant-01     Network adapter 2  00:50:56:aa:03:03  "
    "vxw-db-tier   native  up\n"
    "\n"
    "Switch oob-sw1\n"
    "Interface             Host        Uplink   vSwitch   VM            vNIC               MAC                Port "
    "group    VLAN    Power  Flags\n"
    "GigabitEthernet1/0/7  esx-03.lab  vmnic2   vSwitch0  (no VMs)\n";

// The agent's answer as it wrote it, read from the socket without the client.
std::string rawAnswer(std::string const& socket, std::string const& command) {
  int const fd = Agent::connectUnix(socket);
  // The line end closes the command. A failed connection or send gives an empty answer, which
  // cannot equal the client's document.
  if (fd < 0 || !Agent::sendAll(fd, command + "\n")) return "";
  std::string answer;
  char buffer[4096];
  // An answer may take several reads, as the buffer holds 4096 bytes. The loop ends when the agent
  // closes the connection or on an error, so it relies on the agent closing after each answer.
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return answer;
}

TEST_F(ShowAllEndToEndTest, TheClientShowsATableTheJsonAsWrittenAndTheUsageOfAMalformedCommand) {
  ASSERT_TRUE(daemon.waitFor([&] { return mismatch(document(), "summary", kVms).empty(); }, kCorrelated))
      << mismatch(document(), "summary", kVms) << daemon.log();
  auto const table = daemon.reply({"show", "guestwatch", "all"});
  EXPECT_EQ(table.status, 0);
  // Compared to the byte, column widths included. These are shared by all switches:
  // GigabitEthernet1/0/7 has 20 characters, so with two spaces Host starts after 22 even under
  // leaf1.lab, whose own names are shorter.
  EXPECT_EQ(table.out, kTable);
  // The session is connected, so the client has no note to add; the test below covers the other
  // case.
  EXPECT_EQ(table.err, "");
  // Scripts get the document byte for byte, as before (with the line end the client always added).
  EXPECT_EQ(daemon.reply({"--json", "show", "guestwatch", "all"}).out,
            rawAnswer(daemon.socketPath(), "show guestwatch all") + "\n");

  // In these cases status 2 goes with a message that starts "guestwatch: " and status 1 with one
  // that starts "% ". Only the start of the error text is compared, so a longer usage text may
  // follow it.
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;  // its start
  } const cases[] = {
      {{"show", "guestwatch", "all", "everything"},
       2,
       "guestwatch: show guestwatch all takes nothing or mac MAC-ADDRESS\n"},
      {{"show", "guestwatch", "all", "mac"}, 2, "guestwatch: mac needs a MAC address\nusage: show guestwatch all\n"},
      {{"show", "guestwatch", "all", "mac", "zz"}, 1, "% Not a MAC address: \"zz\"\n"},
      {{"show", "guestwatch", "debug", "vm"}, 2, "guestwatch: debug vm needs a VM reference\n"},
      {{"show", "guestwatch", "interface", "Ethernet5"},
       2,
       "guestwatch: interface needs an interface, its port-channel (or None) and vnic counters\n"},
      {{"show", "guestwatch", "vm", "vm-5", "Ethernet5", "True", "Network adapter 1", "vnic", "counters"},
       2,
       "guestwatch: vm needs a quoted VM reference"},
      {{"show", "guestwatch", "vxlan", "segment", "pool"},
       2,
       "guestwatch: segment pool needs a transport zone's name\n"},
      {{"show", "guestwatch", "everything"}, 1, "% Unknown command: show guestwatch everything\ncommands:\n"},
  };
  for (auto const& c : cases) {
    auto const r = daemon.reply(c.words);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    // A refused command leaves standard output empty, so a script that reads it never takes an
    // error text for an answer.
    EXPECT_EQ(r.out, "");
  }
  // Not available yet, as its usage says.
  auto const summary =
      daemon.reply({"show", "guestwatch", "interface", "Ethernet5", "Port-Channel10", "vnic", "summary"});
  EXPECT_EQ(summary.out, "TBD\n");
  EXPECT_EQ(summary.status, 0);
}

// A session that cannot reach its vCenter: the answer comes with the note that says so, which the client
// takes from the session's vCenter state alone.
TEST(ShowAllNotConnectedEndToEndTest, TheClientNotesASessionThatIsNotConnected) {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  // Points the session at port 1 of the local host, where no vCenter is expected to answer, and
  // does so before start() so that it never connects to the simulated one. Only the first match is
  // replaced.
  daemon.configIs(std::regex_replace(readFile(daemon.config()), std::regex(R"("url": "sim:sim-inventory.json")"),
                                     R"("url": "https://127.0.0.1:1/sdk")", std::regex_constants::format_first_only));
  daemon.start();
  // The time of the disconnection stands between these two texts and differs from run to run, so
  // the note is checked by its start and its end.
  std::string const note = "guestwatch: the vCenter session of slice 1 is not connected since ";
  std::string const end = ": the answer shows what the inventory held then; see the daemon's log\n";
  // Declared outside the lambda, which assigns it on each poll, so the checks after the wait look
  // at the very reply that ended it and not at a new one.
  DaemonProcess::Reply r;
  ASSERT_TRUE(daemon.waitFor(
      [&] {
        return (r = daemon.reply({"--json", "show", "guestwatch", "all"})).err.starts_with(note);
      },
      30))
      << r.err << daemon.log();
  // A missing connection is no failure of the command: the answer still comes, with status 0, and
  // the note goes to standard error, where it cannot spoil the JSON.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.starts_with(note) && r.err.ends_with(end)) << r.err;
  // The note must not depend on the output form, so the table is checked for it as well.
  auto const table = daemon.reply({"show", "guestwatch", "all"});
  EXPECT_TRUE(table.err.starts_with(note) && table.err.ends_with(end)) << table.err;
}

}  // namespace
}  // namespace EndToEnd
