// A vNIC's port-group key, record and switch id, for every way it can be attached.
#include "vms/FindPortGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/Trace.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;

// One attachment: portKey, portGroup and switchId are set on the vNIC, and the fields after them
// are what the three lookups must return.
struct Case {
  char const* what;
  char const* portKey;
  char const* portGroup;
  char const* switchId;
  // Expected: key, the record's key ("" for null), switch id, and whether the level-0 trace is written.
  char const* key;
  // Kept apart from the key because the two can differ: a distributed group absent from the
  // inventory has a key but no record.
  char const* record;
  char const* switch_;
  bool traced;
};

// The host "host-7" (display name "esx-7") has pg-a "Web" and pg-b "Web" on vs0, pg-c "Db" on vs1; the
// inventory holds dvportgroup-1.
std::vector<Case> const kCases = {
    {"distributed port", "12", "dvportgroup-1", "uuid-1", "dvportgroup-1", "dvportgroup-1", "uuid-1", false},
    {"distributed port, group not in the inventory", "12", "dvportgroup-9", "uuid-1", "dvportgroup-9", "", "uuid-1",
     false},
    {"distributed port with empty portGroup", "12", "", "uuid-1", "", "", "uuid-1", false},
    {"standard switch without portGroup", "", "", "uuid-1", "", "", "", false},
    {"standard switch, one port group of the name", "", "Db", "", "pg-c", "pg-c", "vs1host-7", false},
    {"standard switch, two port groups of the name: the first", "", "Web", "", "pg-a", "pg-a", "vs0host-7", false},
    {"standard switch, name in other letter case", "", "web", "", "", "", "", true},
    {"standard switch, no such port group", "", "Nfs", "uuid-1", "", "", "", true},
};

// Builds one host and one inventory without a session, since the lookups need nothing but their
// arguments.
struct FindPortGroupTest : ::testing::Test {
  FindPortGroupTest() {
    // level0() counts enabled records only, so the level has to be switched on. The setting
    // outlives the fixture, which is why the destructor sets it again.
    Orb::traceSettingsIs("GuestWatch/0");
    host->hostNameIs("esx-7");
    for (auto [key, name, sw] : {std::tuple{"pg-a", "Web", "vs0"}, {"pg-b", "Web", "vs0"}, {"pg-c", "Db", "vs1"}}) {
      auto const pg = host->portGroupIs(key);
      pg->pgNameIs(name);
      pg->switchRefIs(sw);
    }
    vi->portGroupIs("dvportgroup-1")->pgNameIs("dv-web");
  }
  ~FindPortGroupTest() override { Orb::traceSettingsIs(""); }

  // Leaves out the level-5 traces the lookups write on entry, so only the reports of a missing
  // port group remain.
  std::vector<std::string> level0() const {
    std::vector<std::string> out;
    for (auto const& r : capture.records())
      if (r.enabled && r.level == 0) out.push_back(r.message.stringValue());
    return out;
  }

  Ptr<VmwareVI::EsxHost> host{new VmwareVI::EsxHost("host-7")};
  Ptr<VmwareVI::VI> vi{new VmwareVI::VI("vi")};
  Orb::TraceCapture capture;
};

TEST_F(FindPortGroupTest, EveryAttachment) {
  for (auto const& c : kCases) {
    SCOPED_TRACE(c.what);
    Ptr<VmwareVI::Vnic> const vnic(new VmwareVI::Vnic("4000"));
    vnic->portKeyIs(c.portKey);
    vnic->portGroupIs(c.portGroup);
    vnic->switchIdIs(c.switchId);
    // The capture lives as long as the fixture and collects the records of all cases, so each case
    // compares only what was added after this count.
    std::size_t const before = level0().size();
    EXPECT_EQ(findPortGroupKey(vnic, host, vi), Orb::String8(c.key));
    auto const record = findPortGroup(vnic, host, vi);
    // A null record becomes the empty string, which is how the table writes it.
    EXPECT_EQ(record ? record->name().stringValue() : std::string(), c.record);
    EXPECT_EQ(findSwitchId(vnic, host, vi), Orb::String8(c.switch_));
    std::string const trace = std::string("PortGroup ") + c.portGroup + " does not exist on host esx-7";
    auto const all = level0();
    // The three lookups each search the host for themselves, so one missing port group is reported
    // three times.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              c.traced ? std::vector<std::string>(3, trace) : std::vector<std::string>());
  }
}

TEST_F(FindPortGroupTest, DistributedPortNeedsNoHostAndStandardNeedsNoInventory) {
  Ptr<VmwareVI::Vnic> const vnic(new VmwareVI::Vnic("4000"));
  vnic->portKeyIs("3");
  vnic->portGroupIs("dvportgroup-1");
  vnic->switchIdIs("uuid-1");
  // The port key is tested before the host is used, so a distributed port works with a null host.
  EXPECT_EQ(findPortGroupKey(vnic, nullptr, vi), Orb::String8("dvportgroup-1"));
  EXPECT_EQ(findPortGroup(vnic, nullptr, vi), vi->portGroup("dvportgroup-1"));
  EXPECT_EQ(findSwitchId(vnic, nullptr, nullptr), Orb::String8("uuid-1"));
  // Clearing the port key turns the same vNIC into one on a standard switch; its portGroup is then
  // a display name, "Db", no longer an inventory key.
  vnic->portKeyIs("");
  vnic->portGroupIs("Db");
  EXPECT_EQ(findPortGroupKey(vnic, host, nullptr), Orb::String8("pg-c"));
  EXPECT_EQ(findPortGroup(vnic, host, nullptr), host->portGroup("pg-c"));
}

TEST_F(FindPortGroupTest, HostWithoutPortGroupsFindsNothing) {
  Ptr<VmwareVI::EsxHost> const bare(new VmwareVI::EsxHost("host-8"));
  bare->hostNameIs("esx-8");
  EXPECT_EQ(findHostPortGroup(bare, "Web"), nullptr);
  Ptr<VmwareVI::Vnic> const vnic(new VmwareVI::Vnic("4000"));
  vnic->portGroupIs("Web");
  EXPECT_EQ(findSwitchId(vnic, bare, vi), Orb::String8());
  // findHostPortGroup() writes no level-0 trace of its own when it finds nothing, so the single
  // report comes from findSwitchId().
  EXPECT_EQ(level0(), std::vector<std::string>{"PortGroup Web does not exist on host esx-8"});
}

}  // namespace
