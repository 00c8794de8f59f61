// The interface status fill: the host fields, and when the host or switch behind an interface changes,
// a fresh entry that keeps its port-channel.
#include "hosts/UpdateIntfStatus.h"

#include <gtest/gtest.h>

#include "hosts/UpdateHostInfo.h"
#include "hosts/UplinkTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

// One row of the table below. The fields up to mtu are inputs set on the host and the NIC;
// uplinkName, switchName, datacenter and switchMtu are what the status entry must then hold.
struct FieldCase {
  char const* what;
  char const* dvsName;
  char const* switchId;
  char const* dcRef;
  int mtu;
  char const* uplinkName;
  char const* switchName;
  char const* datacenter;
  // Unsigned, unlike the input: the row with mtu -1 expects 0 here, not a wrapped value.
  Orb::U32 switchMtu;
};

// The rows differ in how the names are found. With an empty dvsName the switch name is looked up
// among the host's own switches and the uplink is named by its device, so an id the host lacks
// gives an empty name. With a dvsName, that name and the NIC's uplinkName are used instead.
TEST(UpdateHostInfoTest, WritesTheHostTheUplinkAndItsSwitch) {
  FieldCase const cases[] = {
      {"standard", "", kVSwitch0, "datacenter-2", 9000, "vmnic1", "vSwitch0", "DC-Lab", 9000},
      {"distributed", "dvs-lab", "50 2f dvs", "datacenter-2", 1500, "uplink2", "dvs-lab", "DC-Lab", 1500},
      {"switch unknown to the host", "", "key-vim.host.VirtualSwitch-vSwitch9", "datacenter-2", 1500, "vmnic1", "",
       "DC-Lab", 1500},
      {"datacenter unknown", "", kVSwitch0, "datacenter-9", 1500, "vmnic1", "vSwitch0", "", 1500},
      {"MTU unknown", "", kVSwitch0, "datacenter-2", -1, "vmnic1", "vSwitch0", "DC-Lab", 0},
  };
  for (auto const& c : cases) {
    // A new world for each row, so no field can pass on a value left by the row before.
    UplinkWorld w;
    auto const host = w.host("host-10", "esx-01.lab");
    // Replaces the datacenter-2 that w.host has set. The world maps only that reference to a name,
    // so datacenter-9 must come out empty.
    host->dcRefIs(c.dcRef);
    host->cpuDescriptionIs("Xeon");
    host->numCpusIs(2);
    host->numCoresIs(16);
    host->vendorIs("Dell");
    host->modelIs("R640");
    host->serviceTagIs("TAG1");
    auto const nic = w.uplink("host-10", "vmnic1", "Ethernet1");
    nic->switchIdIs(c.switchId);
    nic->dvsNameIs(c.dvsName);
    // Set in every row, also the standard ones, which expect vmnic1 and so prove that this name is
    // ignored without a distributed switch.
    nic->uplinkNameIs("uplink2");
    nic->vendorIs("Intel");
    nic->modelIs("X710");
    nic->mtuIs(c.mtu);
    auto const e = w.entry("Ethernet1");
    updateHostInfo(e, host, nic);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(e->hostRef(), Orb::String8("host-10"));
    EXPECT_EQ(e->switchId(), Orb::String8(c.switchId));
    EXPECT_EQ(e->hostName(), Orb::String8("esx-01.lab"));
    EXPECT_EQ(e->pnicKey(), Orb::String8("vmnic1"));
    EXPECT_EQ(e->cpuDescription(), Orb::String8("Xeon"));
    EXPECT_EQ(e->numCpus(), 2u);
    EXPECT_EQ(e->numCores(), 16u);
    EXPECT_EQ(e->hostVendor(), Orb::String8("Dell"));
    EXPECT_EQ(e->hostModel(), Orb::String8("R640"));
    EXPECT_EQ(e->hostServiceTag(), Orb::String8("TAG1"));
    EXPECT_EQ(e->pnicVendor(), Orb::String8("Intel"));
    EXPECT_EQ(e->pnicModel(), Orb::String8("X710"));
    EXPECT_EQ(e->switchMtu(), c.switchMtu);
    EXPECT_EQ(e->uplinkName(), Orb::String8(c.uplinkName));
    EXPECT_EQ(e->switchName(), Orb::String8(c.switchName));
    EXPECT_EQ(e->datacenter(), Orb::String8(c.datacenter));
  }
}

// The host and the NIC are built through w, so w must stay declared before them: members are
// initialised in the order of declaration.
struct UpdateIntfStatusTest : ::testing::Test {
  UplinkWorld w;
  VmwareVI::EsxHost::Ptr host = w.host("host-10");
  VmwareVI::Pnic::Ptr nic = w.uplink("host-10", "vmnic0", "Ethernet5");

  // Needs an entry for Ethernet5, as the update returns early without one. The VM entry is added
  // after the update, since a restart during it would discard whatever the old entry held.
  void tieToHost() {
    updateIntfStatus(*w.session, host, nic);
    w.vmEntry("Ethernet5", "pg-web", "00:50:56:00:00:01", {});
  }
  // Looks the entry up at each call, so after a restart it counts the segments of the new entry.
  // The entry must exist.
  std::size_t segments() const { return w.status->intfStatus("Ethernet5")->portGroupSegments(); }
};

// The update looks the interface up without creating it, so the status must still be empty
// afterwards.
TEST_F(UpdateIntfStatusTest, NoEntryForTheNeighboursInterfaceNoChange) {
  updateIntfStatus(*w.session, host, nic);
  EXPECT_EQ(w.status->intfStatusCount(), 0u);
}

// Only the host reference and the switch id decide about a restart. The new host name changes
// neither, so the same entry object stays and just has its fields rewritten.
TEST_F(UpdateIntfStatusTest, SameHostAndNicAgainRefreshesTheFieldsAndKeepsTheVmEntries) {
  w.entry("Ethernet5");
  tieToHost();
  auto const before = w.status->intfStatus("Ethernet5");
  host->hostNameIs("esx-01-renamed.lab");
  updateIntfStatus(*w.session, host, nic);
  EXPECT_EQ(w.status->intfStatus("Ethernet5"), before);
  EXPECT_EQ(segments(), 1u);
  EXPECT_EQ(before->hostName(), Orb::String8("esx-01-renamed.lab"));
}

// Another switch of the same host, or another host: the old VM table goes with the old entry.
TEST_F(UpdateIntfStatusTest, AnotherSwitchOrHostStartsTheEntryAfresh) {
  // Both rounds share one world. The NIC keeps vSwitch1 from the first, so in the second the host
  // and the switch id both differ from the entry's.
  for (bool otherHost : {false, true}) {
    w.entry("Ethernet5");
    tieToHost();
    // Holding the old entry keeps its object alive, so the new one cannot reuse its address and
    // pass for the same.
    auto const before = w.status->intfStatus("Ethernet5");
    if (otherHost) {
      auto const other = w.host("host-11", "esx-02.lab");
      updateIntfStatus(*w.session, other, w.uplink("host-11", "vmnic0", "Ethernet5"));
    } else {
      nic->switchIdIs("key-vim.host.VirtualSwitch-vSwitch1");
      updateIntfStatus(*w.session, host, nic);
    }
    auto const after = w.status->intfStatus("Ethernet5");
    EXPECT_NE(after, before) << otherHost;
    // The session has no VM machines here, so nothing is placed again and the new entry stays
    // empty.
    EXPECT_EQ(segments(), 0u) << otherHost;
    EXPECT_EQ(after->hostRef(), Orb::String8(otherHost ? "host-11" : "host-10"));
  }
}

TEST_F(UpdateIntfStatusTest, AMemberChangingHostLeavesItsPortChannelsVmEntriesAndKeepsItsLagName) {
  w.entry("Ethernet5", "Port-Channel10");
  tieToHost();
  w.vmEntry("Port-Channel10", "pg-db", "00:50:56:00:00:02", {"Ethernet5"});
  // After the move, the entry ending in 02 has lost its only interface and must vanish, while the
  // one ending in 03 stays with Ethernet6. Hence one VM entry is left below.
  w.vmEntry("Port-Channel10", "pg-db", "00:50:56:00:00:03", {"Ethernet5", "Ethernet6"});
  updateIntfStatus(*w.session, w.host("host-11", "esx-03.lab"), w.uplink("host-11", "vmnic0", "Ethernet5"));
  auto const member = w.status->intfStatus("Ethernet5");
  EXPECT_EQ(member->lagName(), Orb::String8("Port-Channel10"));
  EXPECT_EQ(member->hostName(), Orb::String8("esx-03.lab"));
  EXPECT_EQ(segments(), 0u);
  auto const db = w.status->intfStatus("Port-Channel10")->portGroupSegment("pg-db");
  ASSERT_TRUE(db);
  ASSERT_EQ(db->vmEntrys(), 1u);
  EXPECT_FALSE(db->vmEntry(*Lan::EthAddr::parse("00:50:56:00:00:03"))->intf("Ethernet5"));
}

// The re-run visits the vNICs of the VMs on the host only, in the order of the session's collection,
// wherever those VMs have been meanwhile.
TEST_F(UpdateIntfStatusTest, AChangeRePlacesTheVnicsOfTheHostsVmsInTheCollectionsOrder) {
  w.host("host-11", "esx-02.lab");
  for (char const* key : {"vm-1", "vm-2", "vm-3", "vm-4"}) {
    auto const vm = w.vi->vmIs(key);
    vm->vmNameIs(key);
    vm->hostRefIs(key == std::string("vm-2") || key == std::string("vm-3") ? "host-11" : "host-10");
    w.session->vmSmIs(vm, w.session);
    vm->vnicIs("4000")->labelIs("nic");
  }
  // Now vm-3 joins host-10, and vm-1 leaves it and returns after vm-3 came. Expecting vm-1 first
  // shows that the order is the collection's and not that of arrival on the host.
  w.vi->vm("vm-3")->hostRefIs("host-10");
  w.vi->vm("vm-1")->hostRefIs("host-11");
  w.vi->vm("vm-1")->hostRefIs("host-10");
  // The VM itself still names host-10, but without its machine in the session it must not be
  // visited.
  w.session->vmSmDel("vm-4");
  w.entry("Ethernet5");
  // Starts capturing after the set-up, so that only visits made by the update are counted.
  SessionTest::Traces traces;
  updateIntfStatus(*w.session, host, nic);
  std::vector<std::string> placed;
  // Must match the trace text of VnicSm::doUpdateVmEntry exactly; if that text changes, no visit
  // is recognised and the list stays empty.
  std::string const visit = "void GuestWatch::VnicSm::doUpdateVmEntry() : ";
  for (auto const& m : traces.messages())
    if (m.starts_with(visit)) placed.push_back(m.substr(visit.size()));
  EXPECT_EQ(placed, (std::vector<std::string>{"vm-1/nic", "vm-3/nic"}));
}

}  // namespace
}  // namespace GuestWatch::HostsTest
