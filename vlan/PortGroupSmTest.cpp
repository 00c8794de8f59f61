// The per-VM report of a port-group watcher, and the watchers' response to entries replaced under a name.
#include <gtest/gtest.h>

#include "vlan/VlanTestWorld.h"

namespace GuestWatch::Vlan {
namespace {

// A text that is no address fails the running test through EXPECT_TRUE, but the function still
// returns.
Lan::EthAddr macOf(char const* text) {
  Lan::EthAddr mac;
  EXPECT_TRUE(mac.stringValueIs(text));
  return mac;
}

struct PortGroupSmTest : ::testing::Test {
  PortGroupSmTest() {
    // The cases below lie on both sides of this range: 7, 10 and 20 are inside, 30 is outside.
    w.viConfig->allowedVlansIs("1-20");
    auto const intf = w.status->intfStatusIs("Ethernet1");
    intf->hostNameIs("esx-1");
    intf->datacenterIs("dc-1");
  }
  VlanWorld w;
};

// Adds a VM behind a port group of each kind and compares the one message expected. An empty text
// is shown as native, a trunk is not checked against the range, and an access VLAN is judged by
// its leading number but quoted as written, blanks and sign included.
TEST_F(PortGroupSmTest, AVmAddedReportsItsVlan) {
  struct Case {
    bool trunk;
    char const* vlans;
    char const* message;
  };
  Case const cases[] = {
      {true, "", "VM vm-a added to VLAN native on esx-1 in dc-1"},
      {true, "100-200", "VM vm-a added to VLAN 100-200 on esx-1 in dc-1"},
      {false, "", "VM vm-a added to VLAN native on esx-1 in dc-1"},
      {false, "10", "VM vm-a added to VLAN 10 on esx-1 in dc-1"},
      {false, " 7x", "VM vm-a added to VLAN  7x on esx-1 in dc-1"},
      {false, "+20", "VM vm-a added to VLAN +20 on esx-1 in dc-1"},
      {false, "30", "VM vm-a configured in vlan 30 is only allowed on VLANs 1-20 on esx-1 in dc-1"},
      {false, "0", "VM vm-a configured in vlan 0 is only allowed on VLANs 1-20 on esx-1 in dc-1"},
      {false, "-1", "VM vm-a configured in vlan -1 is only allowed on VLANs 1-20 on esx-1 in dc-1"},
      {false, "65546", "VM vm-a configured in vlan 65546 is only allowed on VLANs 1-20 on esx-1 in dc-1"},
      {false, "x", "VM vm-a configured in vlan x is only allowed on VLANs 1-20 on esx-1 in dc-1"},
  };
  w.start();
  int i = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.vlans);
    // Each case gets a port group and segment of its own, so no watcher or VLAN text of an earlier
    // case is reused.
    Orb::Name const name("pg-" + std::to_string(i++));
    auto const pg = w.status->portGroupIs(name);
    // The fields are set before cabling, so the watcher starts on the final VLAN and only the VM
    // entry is left to report.
    pg->trunkIs(c.trunk);
    (c.trunk ? pg->trunkAllowedVlansIs(c.vlans) : pg->accessVlanIdIs(c.vlans));
    auto const segment = w.cable("Ethernet1", name);
    // Takes away the requests that cabling itself caused, such as an opened VLAN, so that the next
    // comparison sees the VM message alone.
    w.messages();
    segment->vmEntryIs(macOf("00:50:56:00:00:01"), "vm-a");
    EXPECT_EQ(w.messages(), (Requests{{c.message}}));
    segment->vmEntryDel(macOf("00:50:56:00:00:01"));
    EXPECT_TRUE(w.messages().empty()) << "a removal reports nothing";
  }
}

TEST_F(PortGroupSmTest, VmsAlreadyInTheSegmentAreNotReportedNorIsAReplay) {
  w.portGroup("web", "10");
  // The entry is made before the start, so the watcher meets it as existing content and not as a
  // change.
  w.cable("Ethernet1", "web")->vmEntryIs(macOf("00:50:56:00:00:01"), "vm-a");
  w.start();
  Orb::activityManager()->runUntilIdle();
  // Only the VLAN messages of the first computation appear; neither attaching nor the replay names
  // vm-a.
  EXPECT_EQ(w.messages(), (Requests{{" VLAN 10 added on Norvale switch sw1.lab",
                                     "VLAN 10 opened on interface Ethernet1 Norvale switch sw1.lab"}}));
}

// Placement may make a segment before its port group is published: the later fill of the segment brings
// the port group's VLAN to the interface; a VM of the segment is reported from then on.
TEST_F(PortGroupSmTest, ASegmentCarriesNothingUntilItsPortGroupIsFilledInThenItsVlan) {
  w.start();
  auto const segment = w.status->intfStatus("Ethernet1")->portGroupSegmentIs("later", PortGroup::PtrConst());
  segment->vmEntryIs(macOf("00:50:56:00:00:01"), "vm-a");
  EXPECT_TRUE(w.messages().empty());
  EXPECT_EQ(w.allowedVlans(), "");

  w.status->intfStatus("Ethernet1")->portGroupSegmentIs("later", PortGroup::PtrConst(w.portGroup("later", "10")));
  EXPECT_EQ(w.allowedVlans(), "Ethernet1:10");
  EXPECT_EQ(w.members(), "Ethernet1:10");
  auto const watcher = w.sm->intfStatusSm("Ethernet1")->portGroupSm("later");
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->inputs().portGroup.value, w.status->portGroup("later"));
  EXPECT_EQ(w.messages(), (Requests{{" VLAN 10 added on Norvale switch sw1.lab",
                                     "VLAN 10 opened on interface Ethernet1 Norvale switch sw1.lab"}}));
  segment->vmEntryIs(macOf("00:50:56:00:00:02"), "vm-b");
  EXPECT_EQ(w.messages(), (Requests{{"VM vm-b added to VLAN 10 on esx-1 in dc-1"}}));
  w.status->portGroup("later")->accessVlanIdIs("12");
  EXPECT_EQ(w.allowedVlans(), "Ethernet1:12");
}

TEST_F(PortGroupSmTest, EntriesReplacedUnderTheirNamesKeepTheMembershipsWithoutAMessage) {
  w.viConfig->allowedVlansIs("1-4094");
  w.portGroup("web", "10");
  w.portGroup("db", "20");
  w.cable("Ethernet1", "web");
  w.cable("Ethernet1", "db");
  w.cable("Ethernet2", "web");
  w.start();
  Orb::activityManager()->runUntilIdle();
  w.messages();
  auto const old = w.sm->intfStatusSm("Ethernet1");

  // Another interface entry under the same name, carrying only "web", put in while the machine did not
  // follow: a replay finds it.
  IntfStatus::Ptr const fresh(new IntfStatus("Ethernet1"));
  fresh->portGroupSegmentIs("web", PortGroup::PtrConst(w.status->portGroup("web")));
  w.sm->hasNotificationActiveIs(false);
  w.status->intfStatusDel("Ethernet1");
  w.status->intfStatusIs("Ethernet1", fresh);
  w.sm->hasNotificationActiveIs(true);
  EXPECT_NO_THROW(w.sm->handleIntfStatus());
  Orb::activityManager()->runUntilIdle();
  EXPECT_NE(w.sm->intfStatusSm("Ethernet1"), old);
  EXPECT_EQ(w.members(), "Ethernet1:10 Ethernet2:10");
  EXPECT_EQ(w.messages(), (Requests{{" VLAN 20 removed on Norvale switch sw1.lab",
                                     "VLAN 20 pruned on interface Ethernet1 Norvale switch sw1.lab"}}));

  // Another segment under the same name, of the same port group.
  PortGroupSegment::Ptr const segment(new PortGroupSegment("web", PortGroup::PtrConst(w.status->portGroup("web"))));
  w.sm->hasNotificationActiveIs(false);
  fresh->portGroupSegmentDel("web");
  fresh->portGroupSegmentIs("web", segment);
  w.sm->hasNotificationActiveIs(true);
  EXPECT_NO_THROW(w.sm->intfStatusSm("Ethernet1")->handlePortGroupSegment());
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(w.sm->intfStatusSm("Ethernet1")->portGroupSm("web")->inputs().portGroupSegment.value, segment);
  EXPECT_EQ(w.members(), "Ethernet1:10 Ethernet2:10");
  EXPECT_TRUE(w.messages().empty());
}

}  // namespace
}  // namespace GuestWatch::Vlan
