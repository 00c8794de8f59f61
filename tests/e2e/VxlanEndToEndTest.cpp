// The VXLAN status and the "show guestwatch vxlan" commands through the client, on the example switch with
// the simulated vCenter and vShield manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {
namespace {

// This lies below 90, where the timeline of the status test makes its first changes, so the wait
// for the unchanged example is over before the inventory moves on.
constexpr double kSynchronised = 75.0;  // the update connection reads the inventory on its second poll

// Each test gets a daemon of its own, named after the test. The fixture does not start it, because
// some tests first rewrite the inventory or timeline that the daemon is to begin with.
struct VxlanEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // Runs the client inside the test process and returns what it printed. Output and errors go to
  // the same stream, so a refusal or a usage text can be compared just like a page.
  std::string show(std::string const& command) const {
    std::vector<std::string> args{"--socket", (daemon.dir() / "cli.sock").string(), "--timeout", "5"};
    std::ranges::copy(words(command), std::back_inserter(args));
    std::ostringstream out;
    Client::runGuestWatch(args, out, out);
    return out.str();
  }
};

TEST_F(VxlanEndToEndTest, BothPagesShowTheExampleSegments) {
  daemon.start();
  // One row per segment and host, 2 x 3 = 6. The comparison is exact, so the padding at the end of
  // each line counts too.
  std::string const vm =
      "Vxlan Segment        VTEP IP              VLAN    VMs                              \n"
      "web-tier             10.20.30.11/24       120     --                            \n"
      "web-tier             10.20.30.12/24       120     --                            \n"
      "web-tier             10.20.30.13/24       120     tenant-01                     \n"
      "db-tier              10.20.30.11/24       120     --                            \n"
      "db-tier              10.20.30.12/24       120     --                            \n"
      "db-tier              10.20.30.13/24       120     tenant-01                     \n";
  // Waiting for the whole page lets a half-filled one pass by as "not yet". The checks below run
  // once without waiting and rely on the inventory being complete here, hence ASSERT.
  ASSERT_TRUE(daemon.waitFor([&] { return show("show guestwatch vxlan vm") == vm; }, kSynchronised))
      << show("show guestwatch vxlan vm") << daemon.log();

  // Each row is two adjacent literals split inside the DVS column; only the second ends the line.
  std::string const pool =
      "Name:          tz-lab\n"
      "Description:   Lab transport zone\n"
      "Segments:      web-tier, db-tier\n"
      "\n"
      "Vxlan Segment        Cluster              Host                               VTEP IP              DVS           "
      "       VLAN    MTU  \n"
      "web-tier             cluster-a            esx-01.lab                         10.20.30.11/24       dvs-lab       "
      "       120     1600 \n"
      "web-tier             cluster-a            esx-02.lab                         10.20.30.12/24       dvs-lab       "
      "       120     1600 \n"
      "web-tier             cluster-a            esx-03.lab                         10.20.30.13/24       dvs-lab       "
      "       120     1600 \n"
      "db-tier              cluster-a            esx-01.lab                         10.20.30.11/24       dvs-lab       "
      "       120     1600 \n"
      "db-tier              cluster-a            esx-02.lab                         10.20.30.12/24       dvs-lab       "
      "       120     1600 \n"
      "db-tier              cluster-a            esx-03.lab                         10.20.30.13/24       dvs-lab       "
      "       120     1600 \n";
  EXPECT_EQ(show("show guestwatch vxlan segment pool tz-lab"), pool);
  EXPECT_EQ(show("show guestwatch vxlan segment pool tz-other"),
            "guestwatch: no transport zone named tz-other in the vShield configuration\n");
  // Only the first two lines are compared, which leaves the rest of the usage text free to change.
  EXPECT_TRUE(show("show guestwatch vxlan vms")
                  .starts_with("guestwatch: vxlan takes segment pool TRANSPORT-ZONE or vm\n"
                               "usage: show guestwatch vxlan segment pool TRANSPORT-ZONE\n"));
  daemon.stop();
}

// After a vShield settings change both pages read the model the status holds: none while the manager
// refuses the new password, another manager's once the settings name it.
TEST_F(VxlanEndToEndTest, BothPagesFollowTheSessionsModelAfterAVshieldSettingsChange) {
  // Another simulated manager: the example's, with its web segment named app-tier.
  std::ofstream(daemon.dir() / "other-inventory.json") << std::regex_replace(
      readFile(daemon.dir() / "sim-inventory.json"), std::regex(R"("name": "web-tier")"), R"("name": "app-tier")");
  // The other inventory is complete on disk by now: the temporary stream closes at the end of its
  // own statement. The same holds for the files written before each reload below.
  daemon.start();
  // The vm page without any segment is this line alone.
  std::string const header = "Vxlan Segment        VTEP IP              VLAN    VMs                              \n";
  ASSERT_TRUE(daemon.waitFor([&] { return show("show guestwatch vxlan vm").find("web-tier") != std::string::npos; },
                             kSynchronised))
      << show("show guestwatch vxlan vm") << daemon.log();
  // Kept byte for byte before the file is overwritten, so that the same content can be put back
  // later.
  std::string const password = readFile(daemon.dir() / "vshield.password");

  std::ofstream(daemon.dir() / "vshield.password") << "not-the-password\n";
  daemon.reload();
  // Reads a fresh status at each call. The temporary document lives until the return expression
  // ends, so the number is taken out before the document goes. A missing field reads as 0.
  auto const state = [&] {
    return json_integer_value(field(daemon.status(), {"vShieldSessionStatus", "sessionState"}));
  };
  // An absent object counts as 0 segments, the same as an empty one.
  auto const segments = [&] { return json_object_size(field(daemon.status(), {"vs", "vxlanSegment"})); };
  // The segment count matters as well as the state: the pages read the model, so they are checked
  // only once its segments are gone.
  ASSERT_TRUE(daemon.waitFor([&] { return state() != 2 && segments() == 0; }, 20.0))
      << daemon.dump("guestwatch/status/session/1/vs") << daemon.log();
  // A zone that was there before now gets the same answer as a name that never existed.
  EXPECT_EQ(show("show guestwatch vxlan segment pool tz-lab"),
            "guestwatch: no transport zone named tz-lab in the vShield configuration\n");
  EXPECT_EQ(show("show guestwatch vxlan vm"), header);

  // The password and the new URL are both written before the single reload, so the daemon picks
  // them up together.
  std::ofstream(daemon.dir() / "vshield.password") << password;
  // The brace is escaped in the pattern, where it would begin a repetition, but not in the
  // replacement. Without a match the text stays as it was, and the wait for app-tier below fails.
  daemon.configIs(std::regex_replace(readFile(daemon.config()),
                                     std::regex(R"("vshield": \{"url": "sim:sim-inventory.json")"),
                                     R"("vshield": {"url": "sim:other-inventory.json")"));
  daemon.reload();
  // Only the other inventory has app-tier on this page, so seeing it shows that the new manager's
  // model is in use.
  ASSERT_TRUE(daemon.waitFor([&] { return show("show guestwatch vxlan vm").find("app-tier") != std::string::npos; },
                             kSynchronised))
      << show("show guestwatch vxlan vm") << daemon.log();
  EXPECT_EQ(show("show guestwatch vxlan vm").find("web-tier"), std::string::npos);
  EXPECT_NE(show("show guestwatch vxlan segment pool tz-lab").find("Segments:      app-tier, db-tier\n"),
            std::string::npos)
      << show("show guestwatch vxlan segment pool tz-lab");
  // The two inventories differ only in the segment's name, so virtualwire-1 is the same key with a
  // new name; a stale entry would still say web-tier.
  EXPECT_EQ(textOf(field(daemon.status(), {"logicalSwitch", "virtualwire-1", "switchName"})), "app-tier");
  daemon.stop();
}

// Every value under `at` as a "path=value" line, the path's keys joined by "/".
void leaves(json_t const* at, std::string const& path, std::vector<std::string>& out) {
  if (json_is_object(at)) {
    char const* key;
    json_t* value;
    // The macro takes a non-const pointer; the loop changes nothing.
    json_object_foreach(const_cast<json_t*>(at), key, value) leaves(value, path + "/" + key, out);
  } else if (json_is_integer(at)) {
    out.push_back(path + "=" + std::to_string(json_integer_value(at)));
  } else if (json_is_string(at)) {
    out.push_back(path + "=" + json_string_value(at));
  }
}

// The VXLAN status, sorted: each logical switch's fields and its roles' VTEPs, each VTEP's host addresses.
std::string vxlanStatus(Json const& status) {
  static std::regex const shown(
      "(logicalSwitch/[^/]+/(switchName|vni|transportZone|role/[^/]+/vtep)|vtep/[^/]+/vtepHostNic/[^/]+/ipAddr)=.*");
  std::vector<std::string> all;
  for (char const* part : {"logicalSwitch", "vtep"}) leaves(field(status, {part}), part, all);
  std::vector<std::string> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [](std::string const& line) { return std::regex_match(line, shown); });
  // Makes the text independent of the order of keys in the document. The expected texts below must
  // therefore be sorted too: role, switchName, transportZone, vni, and the vtep lines after all
  // logical switches.
  std::sort(kept.begin(), kept.end());
  std::string text;
  for (auto const& line : kept) text += line + "\n";
  return text;
}

TEST_F(VxlanEndToEndTest, TheStatusHoldsTheLogicalSwitchesVtepAndHostAddressesAsTheyChange) {
  std::string scenario = readFile(daemon.dir() / "sim-inventory.json");
  std::string const timeline = R"("timeline": [)";
  auto const at = scenario.find(timeline);
  // Without this check a missing timeline would go unnoticed: npos plus the 13 characters wraps
  // round to 12, and the events would land near the start of the file.
  ASSERT_NE(at, std::string::npos);
  // The last event ends with a comma because the file's own events follow it. The removals at 90
  // reach the status by about 120, given a synchronisation every 30 s, so the state without
  // db-tier can be seen before app-tier comes at 125.
  scenario.insert(at + timeline.size(), R"(
    {"at": 90, "removeSegment": "db-tier"},
    {"at": 90, "removeHost": "esx-03.lab"},
    {"at": 90, "setVmknic": {"host": "esx-02.lab", "device": "vmk1", "ip": "10.20.30.22/24"}},
    {"at": 90, "setVmknic": {"host": "esx-01.lab", "device": "vmk1", "portGroup": "dv-web"}},
    {"at": 125, "addSegment": {"name": "app-tier", "vni": 5003, "scope": "tz-lab", "portGroups": ["vxw-db-tier"]}},)");
  // Opening the stream empties the file, which is why its text was read into the string first.
  std::ofstream(daemon.dir() / "sim-inventory.json") << scenario;
  daemon.start();
  auto const status = [&] { return vxlanStatus(parse(daemon.dump("guestwatch/status/session/1"))); };
  // Compares the whole text, so a leftover entry fails the wait just as a missing one does.
  auto const reaches = [&](std::string const& want, double seconds) {
    return daemon.waitFor([&] { return status() == want; }, seconds);
  };

  std::string const webTier =
      "logicalSwitch/virtualwire-1/role/dvportgroup-5/vtep=dvs-1\n"
      "logicalSwitch/virtualwire-1/switchName=web-tier\n"
      "logicalSwitch/virtualwire-1/transportZone=vdnscope-1\n"
      "logicalSwitch/virtualwire-1/vni=5001\n";
  std::string const example = webTier +
                              "logicalSwitch/virtualwire-2/role/dvportgroup-6/vtep=dvs-1\n"
                              "logicalSwitch/virtualwire-2/switchName=db-tier\n"
                              "logicalSwitch/virtualwire-2/transportZone=vdnscope-1\n"
                              "logicalSwitch/virtualwire-2/vni=5002\n"
                              "vtep/dvs-1/vtepHostNic/host-1/ipAddr=10.20.30.11/24\n"
                              "vtep/dvs-1/vtepHostNic/host-2/ipAddr=10.20.30.12/24\n"
                              "vtep/dvs-1/vtepHostNic/host-3/ipAddr=10.20.30.13/24\n";
  ASSERT_TRUE(reaches(example, kSynchronised)) << status() << daemon.log();

  // The segment gone, its port group freed; a host gone; one vmknic's address changed, another's moved away
  // (vShield changes come with the manager's next synchronisation, every 30 s).
  std::string const host2 = "vtep/dvs-1/vtepHostNic/host-2/ipAddr=10.20.30.22/24\n";
  // Of three addresses one is left: host-3 is removed, host-1's vmk1 now sits on dv-web, and
  // host-2 has its new address.
  std::string const removed = webTier + host2;
  ASSERT_TRUE(reaches(removed, 90.0)) << status();
  // A new segment on the freed port group.
  std::string const added = webTier +
                            "logicalSwitch/virtualwire-3/role/dvportgroup-6/vtep=dvs-1\n"
                            "logicalSwitch/virtualwire-3/switchName=app-tier\n"
                            "logicalSwitch/virtualwire-3/transportZone=vdnscope-1\n"
                            "logicalSwitch/virtualwire-3/vni=5003\n" +
                            host2;
  ASSERT_TRUE(reaches(added, 90.0)) << status();

  // New vShield settings the manager takes too: the model is made again and every logical switch rebuilt
  // from it.
  std::string config = readFile(daemon.config());
  auto const user = config.find(R"("username": "admin")");
  ASSERT_NE(user, std::string::npos);
  // Adds one setting and keeps the user, so the settings differ while the expected status stays
  // the same.
  config.replace(user, std::string(R"("username": "admin")").size(),
                 R"("username": "admin", "insecureSkipVerify": true)");
  daemon.configIs(config);
  daemon.reload();
  // The status already equals the expected text before the reload, so the check after this one
  // would pass at once. The log line shows that the rebuild has begun.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.log().find("Re-initialize Vxlan state") != std::string::npos; }, 20.0))
      << daemon.log();
  ASSERT_TRUE(reaches(added, kSynchronised)) << status();
  daemon.stop();
}

// The logical switch "show guestwatch all" gives the NIC of tenant-01 on vxw-web-tier ("-" for none).
std::string tenantsSwitch(DaemonProcess const& daemon) {
  // Held in a variable because the pointers taken from it below are borrowed and end with it.
  Json const all = parse(daemon.show({"--json", "show", "guestwatch", "all"}));
  char const* key;
  json_t* sw;
  json_object_foreach(const_cast<json_t*>(field(all, {"switches"})), key, sw) {
    // A missing key gives null, and looking up a key in null gives null again, so a switch without
    // this port or NIC falls through to the next one.
    json_t const* vm = json_object_get(
        json_object_get(json_object_get(json_object_get(sw, "intfs"), "Ethernet5"), "vms"), "00:50:56:aa:03:02");
    if (!vm) continue;
    json_t const* name = json_object_get(vm, "logicalSwitch");
    return name ? json_string_value(name) : "-";
  }
  // No switch lists the NIC. This differs from "-", where the NIC is listed without a logical
  // switch.
  return "";
}

// A second segment on web-tier's port group takes it while it lists it; when it goes, web-tier has it again.
TEST_F(VxlanEndToEndTest, APortGroupTwoSegmentsListIsKeptByTheOneLeft) {
  // web-copy exists from 100 to 170, which spans at least two of the manager's 30 s
  // synchronisations, so the daemon gets to see it before it goes.
  daemon.timelineIs(R"({"at": 100, "addSegment": {"name": "web-copy", "vni": 5003, "scope": "tz-lab",
                                                   "portGroups": ["vxw-web-tier"]}},
                       {"at": 170, "removeSegment": "web-copy"})");
  daemon.start();
  ASSERT_TRUE(daemon.waitFor([&] { return tenantsSwitch(daemon) == "web-copy"; }, 160.0))
      << tenantsSwitch(daemon) << daemon.log();
  // This means something only after web-copy has been seen; before that, web-tier would be the
  // unchanged first state.
  EXPECT_TRUE(daemon.waitFor([&] { return tenantsSwitch(daemon) == "web-tier"; }, 120.0)) << tenantsSwitch(daemon);
}

}  // namespace
}  // namespace EndToEnd
