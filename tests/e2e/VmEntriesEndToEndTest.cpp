// guestwatchd on the example: every vNIC of a VM on a cabled host is published, and logged, under the
// interfaces of its host and virtual switch (under the port-channel for its members), and follows the VM's
// power, vMotion and moves, and its host's renames, cabling and removal; changes raise the VM-change event.
#include <gtest/gtest.h>
#include <jansson.h>

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"
#include "tests/e2e/UplinkRows.h"

namespace EndToEnd {
namespace {

constexpr char kStatus[] = "guestwatch/status/session/1";
constexpr char kVmChange[] = "sys/event/trigger/guestwatchvm";  // its genId counts the VM-change events
// A change at 150 s (after the first correlation) or later comes with the update check then out, else with
// the next one, a minute after the one before.
constexpr double kNextUpdate = 130.0;
// A recabling at 150 s shows with the first host query after it, up to 30 s later (the query runs every
// 30 s from the start); the first correlation comes with the query 30 s after the start.
constexpr double kRecabled = 160.0;

// Port-group keys: the segments' keys and the status port groups'.
constexpr char kVmNetwork[] = "key-vim.host.PortGroup-VM Network";
constexpr char kDvWeb[] = "dvportgroup-1";
constexpr char kDvDb[] = "dvportgroup-2";
constexpr char kDvTrunk[] = "dvportgroup-3";
constexpr char kWebTier[] = "dvportgroup-5";
constexpr char kDbTier[] = "dvportgroup-6";
// web-01's temporary port group while it moves to esx-02 on dv-web.
constexpr char kWebMoving[] = "web-01esx-02.labdv-web00:50:56:aa:01:01";

// One VM entry, or with no mac a segment that holds none.
struct Entry {
  std::string intf{}, segment{}, mac{}, vm{}, vnic = "Network adapter 1";
  bool poweredOn = true;
  bool inVmotion = false;
  std::string ftStatus = "notConfigured";
  std::string members{};  // the port-channel members it was seen through, in order
};

std::string row(Entry const& e) {
  std::string const at = e.intf + " / " + e.segment;
  if (e.mac.empty()) return at + " (no VM)";
  return at + " / " + e.mac + ": " + e.vm + ", " + e.vnic + (e.poweredOn ? ", on" : ", off") +
         (e.inVmotion ? ", moving" : "") + ", " + e.ftStatus + (e.members.empty() ? "" : ", via " + e.members);
}

// The keys of a JSON object, joined by blanks.
std::string keysOf(json_t const* object) {
  std::string out;
  char const* key;
  json_t* value;
  json_object_foreach(const_cast<json_t*>(object), key, value) out += (out.empty() ? "" : " ") + std::string(key);
  return out;
}

// Every VM entry and every empty segment published under the interfaces.
std::set<std::string> publishedRows(Json const& status) {
  std::set<std::string> rows;
  char const *intf, *segment, *mac;
  json_t *i, *s, *e;
  json_object_foreach(const_cast<json_t*>(field(status, {"intfStatus"})), intf, i) {
    json_object_foreach(json_object_get(i, "portGroupSegment"), segment, s) {
      json_t* const entries = json_object_get(s, "vmEntry");
      if (json_object_size(entries) == 0) rows.insert(row({.intf = intf, .segment = segment}));
      json_object_foreach(entries, mac, e) {
        rows.insert(row({.intf = intf,
                         .segment = segment,
                         .mac = mac,
                         .vm = textOf(json_object_get(e, "vmName")),
                         .vnic = textOf(json_object_get(e, "vnicName")),
                         .poweredOn = json_is_true(json_object_get(e, "poweredOn")),
                         .inVmotion = json_is_true(json_object_get(e, "inVmotion")),
                         .ftStatus = textOf(json_object_get(e, "ftStatus")),
                         .members = keysOf(json_object_get(e, "intf"))}));
      }
    }
  }
  return rows;
}

// The example's VMs behind its cabled interfaces, test-01 still off.
std::vector<Entry> const kFirstEntries = {
    {.intf = "Ethernet1", .segment = kVmNetwork, .mac = "00:50:56:aa:01:02", .vm = "app-01"},
    {.intf = "Ethernet2", .segment = kDvWeb, .mac = "00:50:56:aa:01:01", .vm = "web-01"},
    {.intf = "Ethernet3", .segment = kVmNetwork, .mac = "00:50:56:aa:02:02", .vm = "app-02"},
    {.intf = "Ethernet3", .segment = kVmNetwork, .mac = "00:50:56:aa:02:04", .vm = "test-01", .poweredOn = false},
    {.intf = "Ethernet4", .segment = kDvWeb, .mac = "00:50:56:aa:02:01", .vm = "web-02"},
    {.intf = "Ethernet4", .segment = kDvTrunk, .mac = "00:50:56:aa:02:03", .vm = "app-02", .vnic = "Network adapter 2"},
    {.intf = "Port-Channel10",
     .segment = kDvDb,
     .mac = "00:50:56:aa:03:01",
     .vm = "db-01",
     .ftStatus = "primary",
     .members = "Ethernet5 Ethernet6"},
    {.intf = "Port-Channel10",
     .segment = kWebTier,
     .mac = "00:50:56:aa:03:02",
     .vm = "tenant-01",
     .members = "Ethernet5 Ethernet6"},
    {.intf = "Port-Channel10",
     .segment = kDbTier,
     .mac = "00:50:56:aa:03:03",
     .vm = "tenant-01",
     .vnic = "Network adapter 2",
     .members = "Ethernet5 Ethernet6"},
};

// One event-log message about a VM entry.
struct Message {
  char const* name;  // ADD_VMENTRY or DEL_VMENTRY
  char const* vm;
  char const* vnic;
  char const* mac;
  char const* portGroup;
  char const* vlan;
  char const* vswitch;
  char const* host;
  char const* intf;
  char const* datacenter = "DC-Lab";
};

std::string text(Message const& m) {
  return std::string("%GUESTWATCHSESS-6-") + m.name + ": VM " + m.vm + " nic " + m.vnic + " mac " + m.mac +
         " portgroup " + m.portGroup + " vlan " + m.vlan + " switch " + m.vswitch + "       host " + m.host +
         " datacenter " + m.datacenter + " intf " + m.intf;
}

constexpr char kNic1[] = "Network adapter 1";
constexpr char kNic2[] = "Network adapter 2";

// A member's addition names the member, with its own fields.
std::vector<Message> const kFirstMessages = {
    {"ADD_VMENTRY", "app-01", kNic1, "00:50:56:aa:01:02", "VM Network", "10", "vSwitch0", "esx-01.lab", "Ethernet1"},
    {"ADD_VMENTRY", "web-01", kNic1, "00:50:56:aa:01:01", "dv-web", "100", "dvs-lab", "esx-01.lab", "Ethernet2"},
    {"ADD_VMENTRY", "app-02", kNic1, "00:50:56:aa:02:02", "VM Network", "10", "vSwitch0", "esx-02.lab", "Ethernet3"},
    {"ADD_VMENTRY", "test-01", kNic1, "00:50:56:aa:02:04", "VM Network", "10", "vSwitch0", "esx-02.lab", "Ethernet3"},
    {"ADD_VMENTRY", "web-02", kNic1, "00:50:56:aa:02:01", "dv-web", "100", "dvs-lab", "esx-02.lab", "Ethernet4"},
    {"ADD_VMENTRY", "app-02", kNic2, "00:50:56:aa:02:03", "dv-trunk", "300-310,320", "dvs-lab", "esx-02.lab",
     "Ethernet4"},
    {"ADD_VMENTRY", "db-01", kNic1, "00:50:56:aa:03:01", "dv-db", "200", "dvs-lab", "esx-03.lab", "Ethernet5"},
    {"ADD_VMENTRY", "db-01", kNic1, "00:50:56:aa:03:01", "dv-db", "200", "dvs-lab", "esx-03.lab", "Ethernet6"},
    {"ADD_VMENTRY", "tenant-01", kNic1, "00:50:56:aa:03:02", "vxw-web-tier", "native", "dvs-lab", "esx-03.lab",
     "Ethernet5"},
    {"ADD_VMENTRY", "tenant-01", kNic1, "00:50:56:aa:03:02", "vxw-web-tier", "native", "dvs-lab", "esx-03.lab",
     "Ethernet6"},
    {"ADD_VMENTRY", "tenant-01", kNic2, "00:50:56:aa:03:03", "vxw-db-tier", "native", "dvs-lab", "esx-03.lab",
     "Ethernet5"},
    {"ADD_VMENTRY", "tenant-01", kNic2, "00:50:56:aa:03:03", "vxw-db-tier", "native", "dvs-lab", "esx-03.lab",
     "Ethernet6"},
};

struct VmEntriesEndToEndTest : ::testing::Test {
  DaemonProcess daemon{::testing::UnitTest::GetInstance()->current_test_info()->name()};

  // The missing and the unexpected rows; empty when the published entries are exactly these.
  std::string mismatch(std::vector<Entry> const& want) const {
    std::set<std::string> const got = publishedRows(status());
    std::set<std::string> expected;
    for (auto const& e : want) expected.insert(row(e));
    std::string diff;
    for (auto const& r : expected)
      if (!got.count(r)) diff += "missing " + r + "\n";
    for (auto const& r : got)
      if (!expected.count(r)) diff += "unexpected " + r + "\n";
    return diff;
  }
  // The first message not in the log; with `inOrder`, each must also come after the one before.
  std::string unlogged(std::vector<Message> const& messages, bool inOrder) const {
    std::string const log = daemon.log();
    std::size_t from = 0;
    for (auto const& m : messages) {
      std::size_t const at = log.find(text(m), inOrder ? from : 0);
      if (at == std::string::npos) return text(m);
      from = at + 1;
    }
    return "";
  }
  bool published(std::vector<Entry> const& want, double seconds) const {
    return daemon.waitFor([&] { return mismatch(want).empty(); }, seconds);
  }
  bool logged(std::vector<Message> const& messages, bool inOrder = false) const {
    return daemon.waitFor([&] { return unlogged(messages, inOrder).empty(); }, 10.0);
  }
  Json status() const { return parse(daemon.dump(kStatus)); }
  json_int_t vmChanges() const { return json_integer_value(field(parse(daemon.dump(kVmChange)), {"genId"})); }
  // The VM-change event comes a second after the change that armed it.
  bool vmChangeAfter(json_int_t count) const {
    return daemon.waitFor([&] { return vmChanges() > count; }, 5.0);
  }

  // Both timelines act once the first correlation has published the example's entries.
  void firstEntries() const {
    ASSERT_TRUE(published(kFirstEntries, kCorrelated + 20.0)) << mismatch(kFirstEntries);
    EXPECT_TRUE(logged(kFirstMessages)) << unlogged(kFirstMessages, false);
  }
};

TEST_F(VmEntriesEndToEndTest, EntriesFollowPowerVmotionAndMovedNics) {
  daemon.timelineIs(R"({"at": 150, "powerOn": "test-01"},
                       {"at": 150, "migrate": {"vm": "web-01", "host": "esx-02.lab", "duration": 70}},
                       {"at": 150, "moveNic": {"vm": "app-01", "mac": "00:50:56:aa:01:02", "portGroup": "dv-db"}})");
  daemon.start();
  firstEntries();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(vmChangeAfter(0));
  json_int_t changes = vmChanges();

  // test-01 on; app-01 on dv-db behind esx-01's distributed uplink; web-01 marked where it is while esx-02's
  // interface holds a segment of dv-web's VLANs for it.
  std::vector<Entry> moving = kFirstEntries;
  moving[0] = {.intf = "Ethernet2", .segment = kDvDb, .mac = "00:50:56:aa:01:02", .vm = "app-01"};
  moving[1].inVmotion = true;
  moving[3].poweredOn = true;
  moving.push_back({.intf = "Ethernet4", .segment = kWebMoving});
  ASSERT_TRUE(published(moving, kNextUpdate)) << mismatch(moving);
  Json s = status();
  EXPECT_EQ(textOf(field(s, {"portGroup", kWebMoving, "pgName"})), kWebMoving);
  EXPECT_EQ(textOf(field(s, {"portGroup", kWebMoving, "accessVlanId"})), "100");
  EXPECT_TRUE(json_is_false(field(s, {"portGroup", kWebMoving, "trunk"})));
  std::vector<Message> const moved = {
      {"DEL_VMENTRY", "app-01", kNic1, "00:50:56:aa:01:02", "VM Network", "10", "vSwitch0", "esx-01.lab", "Ethernet1"},
      {"ADD_VMENTRY", "app-01", kNic1, "00:50:56:aa:01:02", "dv-db", "200", "dvs-lab", "esx-01.lab", "Ethernet2"}};
  EXPECT_TRUE(logged(moved, true)) << unlogged(moved, true);
  EXPECT_TRUE(vmChangeAfter(changes));
  changes = vmChanges();

  // Landed: web-01 behind esx-02's distributed uplink, the temporary port group gone.
  std::vector<Entry> landed = moving;
  landed[1] = {.intf = "Ethernet4", .segment = kDvWeb, .mac = "00:50:56:aa:01:01", .vm = "web-01"};
  landed.pop_back();
  ASSERT_TRUE(published(landed, kNextUpdate)) << mismatch(landed);
  s = status();
  EXPECT_EQ(field(s, {"portGroup", kWebMoving}), nullptr);
  EXPECT_NE(field(s, {"portGroup", kDvWeb}), nullptr);
  std::vector<Message> const migrated = {
      {"DEL_VMENTRY", "web-01", kNic1, "00:50:56:aa:01:01", "dv-web", "100", "dvs-lab", "esx-01.lab", "Ethernet2"},
      {"ADD_VMENTRY", "web-01", kNic1, "00:50:56:aa:01:01", "dv-web", "100", "dvs-lab", "esx-02.lab", "Ethernet4"}};
  EXPECT_TRUE(logged(migrated, true)) << unlogged(migrated, true);
  EXPECT_TRUE(vmChangeAfter(changes));
}

// esx-01's first uplink recabled to Ethernet8: that interface gets its host and VMs; Ethernet1 keeps what it
// had, as an interface does until its link goes down.
TEST_F(VmEntriesEndToEndTest, EntriesFollowRenamesRecablingAndAHostLeaving) {
  daemon.timelineIs(R"({"at": 150, "rename": {"host": "esx-02.lab", "to": "esx-02b.lab"}},
                       {"at": 150, "rename": {"distributedSwitch": "dvs-lab", "to": "dvs-lab2"}},
                       {"at": 150, "recable": {"host": "esx-01.lab", "pnic": "vmnic0",
                                               "neighbour": {"protocols": ["lldp"], "bridgeMac": "02:00:00:00:00:01",
                                                             "port": "Ethernet8"}}},
                       {"at": 150, "removeHost": "esx-03.lab"})");
  daemon.start();
  firstEntries();
  if (HasFatalFailure()) return;

  std::vector<Uplink> uplinks = kCabled;
  uplinks[1].switchName = "dvs-lab2";
  uplinks[2].hostName = "esx-02b.lab";
  uplinks[3] = {"Ethernet4", "host-2", "esx-02b.lab", "dvs-lab2", "uplink1", ""};
  uplinks[4] = {"Ethernet5", "", "", "", "", "Port-Channel10"};
  uplinks[5] = {"Ethernet6", "", "", "", "", "Port-Channel10"};
  uplinks.push_back({"Ethernet8", "host-1", "esx-01.lab", "vSwitch0", "vmnic0", ""});
  uplinks.push_back({"Port-Channel10", "", "", "", "", ""});
  // esx-03's VMs went with it: no entries left under the port-channel.
  std::vector<Entry> entries(kFirstEntries.begin(), kFirstEntries.begin() + 6);
  entries.push_back({.intf = "Ethernet8", .segment = kVmNetwork, .mac = "00:50:56:aa:01:02", .vm = "app-01"});
  ASSERT_TRUE(
      daemon.waitFor([&] { return uplinkMismatch(daemon, uplinks).empty() && mismatch(entries).empty(); }, kRecabled))
      << uplinkMismatch(daemon, uplinks) << mismatch(entries);
  // The VMs that left with esx-03 are logged as leaving the port-channel, whose entry has no host fields.
  std::vector<Message> const changed = {
      {"ADD_VMENTRY", "app-01", kNic1, "00:50:56:aa:01:02", "VM Network", "10", "vSwitch0", "esx-01.lab", "Ethernet8"},
      {"DEL_VMENTRY", "db-01", kNic1, "00:50:56:aa:03:01", "dv-db", "200", "", "", "Port-Channel10", ""},
      {"DEL_VMENTRY", "tenant-01", kNic1, "00:50:56:aa:03:02", "vxw-web-tier", "native", "", "", "Port-Channel10", ""},
      {"DEL_VMENTRY", "tenant-01", kNic2, "00:50:56:aa:03:03", "vxw-db-tier", "native", "", "", "Port-Channel10", ""}};
  EXPECT_TRUE(logged(changed)) << unlogged(changed, false);
}

}  // namespace
}  // namespace EndToEnd
