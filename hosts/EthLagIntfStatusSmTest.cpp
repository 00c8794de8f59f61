// The port-channel watcher: members joining and leaving, and its clean-up when the owner drops it.
#include "hosts/EthLagIntfStatusSm.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/HostsTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

using Interface::LinkStatus;

// Port-Channel1 tracked, connected to vCenter.
Interface::EthLagIntfStatus::Ptr start(World& w, std::vector<char const*> const& members) {
  w.connectedIs(true);
  w.cdpLag("Port-Channel1");
  auto const pc = w.portChannel("Port-Channel1", members);
  w.build();
  return pc;
}

TEST(EthLagIntfStatusSmTest, StartUpLabelsEveryMemberWithOneQueryEach) {
  World w;
  start(w, {"Ethernet1", "Ethernet2", "Ethernet3"});
  EXPECT_TRUE(w.status->intfStatus("Port-Channel1"));
  // Start-up gives the port-channel itself a status entry only; map entries are made for its
  // members.
  EXPECT_FALSE(w.mapEntry("Port-Channel1"));
  for (char const* m : {"Ethernet1", "Ethernet2", "Ethernet3"}) {
    ASSERT_TRUE(w.mapEntry(m)) << m;
    EXPECT_EQ(w.mapEntry(m)->lagName(), "Port-Channel1") << m;
    ASSERT_TRUE(w.status->intfStatus(m)) << m;
    EXPECT_EQ(w.status->intfStatus(m)->lagName(), "Port-Channel1") << m;
  }
  // The per-member handler asks for a query each time it takes a member in, so three members give
  // three.
  EXPECT_EQ(w.queries(), 3u);
}

// A port-channel enabled while vCenter is connected runs each member's immediate query once, so that a
// link-down countdown elsewhere goes down by one per member, not two.
TEST(EthLagIntfStatusSmTest, EachMembersQueryRunsOnceAlsoAfterTheLoopsReplay) {
  World w;
  w.connectedIs(true);
  w.cdpIntf("Ethernet9");
  auto const link = w.eth("Ethernet9");
  w.build();
  Orb::activityManager()->runUntilIdle();  // the first periodic run
  link->linkStatusIs(LinkStatus::down);
  ASSERT_EQ(w.mapEntry("Ethernet9")->cleanupAfter(), 4);
  std::size_t const before = w.queries();
  w.portChannel("Port-Channel1", {"Ethernet1", "Ethernet2", "Ethernet3"});
  w.cdpLag("Port-Channel1");
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(w.queries() - before, 3u);
  EXPECT_EQ(w.mapEntry("Ethernet9")->cleanupAfter(), 1);
  EXPECT_TRUE(w.mapEntry("Ethernet9")->cleanupIntfStatus());

  // Bound to another status object of the port-channel: its members once more, once each.
  auto const other =
      Interface::EthLagIntfStatus::Ptr(new Interface::EthLagIntfStatus("Port-Channel1", Lan::IntfId("Port-Channel1")));
  for (char const* m : {"Ethernet1", "Ethernet2"}) other->memberIs(Lan::IntfId(m));
  w.sm->ethLagIntfStatusSm(Lan::IntfId("Port-Channel1"))->inputIs<&EthLagIntfStatusSmInputs::ethLagIntfStatus>(other);
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(w.queries() - before, 5u);
}

TEST(EthLagIntfStatusSmTest, AJoiningMembersStatusEntry) {
  // An absent or unlabelled entry is replaced by a new one. An entry labelled Port-Channel2 is
  // kept but first cleaned from that port-channel, and one already labelled Port-Channel1 is kept
  // without any clean-up.
  struct Case {
    char const* what;
    char const* lagName;  // of the member's entry before it joins; null: no entry
    bool recreated;
    bool cleanedFromOther;
  };
  Case const cases[] = {{"none", nullptr, true, false},
                        {"standalone", "", true, false},
                        {"other port-channel", "Port-Channel2", false, true},
                        {"replay", "Port-Channel1", false, false}};
  for (auto const& c : cases) {
    World w;
    // Starting without members leaves the later join as the only source of a query, hence the
    // expected count of 1.
    auto const pc = start(w, {});
    // The segment on Port-Channel2 exists in every case, but only the entry labelled with that
    // name may cost it: 0 segments left there, 1 in the other cases.
    w.vmEntry("Port-Channel2", "web", "00:50:56:00:00:01", {"Ethernet1"});
    IntfStatus::Ptr before;
    if (c.lagName) {
      before = w.entry("Ethernet1", c.lagName);
      before->hostNameIs("esx-1");
    }
    // The map entry starts with stale host data and a pending flag. The join has to clear both but
    // keep the same object, which is why `map` can be read again afterwards.
    auto const map = w.vi->intfToEsxMapIs("Ethernet1");
    map->hostRefIs("host-1");
    map->cleanupIntfStatusIs(true);
    SessionTest::Traces traces;
    pc->memberIs(Lan::IntfId("Ethernet1"));
    auto const entry = w.status->intfStatus("Ethernet1");
    ASSERT_TRUE(entry) << c.what;
    EXPECT_EQ(entry->lagName(), "Port-Channel1") << c.what;
    // In the case without an entry `before` is null, so any entry found counts as recreated.
    EXPECT_EQ(entry != before, c.recreated) << c.what;
    EXPECT_EQ(entry->hostName(), c.recreated ? "" : "esx-1") << c.what;
    EXPECT_EQ(map->lagName(), "Port-Channel1") << c.what;
    EXPECT_EQ(map->hostRef(), "") << c.what;
    EXPECT_FALSE(map->cleanupIntfStatus()) << c.what;
    EXPECT_EQ(w.status->intfStatus("Port-Channel2")->portGroupSegments(), c.cleanedFromOther ? 0u : 1u) << c.what;
    auto const m = traces.messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), "Create lag member intfStatus Ethernet1"), c.recreated ? 1 : 0) << c.what;
    EXPECT_EQ(w.queries(), 1u) << c.what;
  }
}

TEST(EthLagIntfStatusSmTest, ALeavingMemberIsFlaggedUnlessItsOwnWatcherFollowsIt) {
  // An enabled interface that is no longer a member is left alone, with or without a status
  // object. Every other leaving member is flagged, and its count becomes 4 only if a status object
  // exists and reports the link down. "Not enabled, no status" is therefore flagged with a count
  // of 0.
  struct Case {
    char const* what;
    bool enabled;
    bool ownStatus;
    bool stillMember;
    LinkStatus link;
    bool flagged;
    int cleanupAfter;
  };
  Case const cases[] = {{"enabled, standalone again", true, true, false, LinkStatus::up, false, 0},
                        {"enabled, no status", true, false, false, LinkStatus::up, false, 0},
                        {"enabled, still a member, link up", true, true, true, LinkStatus::up, true, 0},
                        {"enabled, still a member, link down", true, true, true, LinkStatus::down, true, 4},
                        {"not enabled, link up", false, true, true, LinkStatus::up, true, 0},
                        {"not enabled, link down", false, true, false, LinkStatus::down, true, 4},
                        {"not enabled, no status", false, false, false, LinkStatus::up, true, 0}};
  for (auto const& c : cases) {
    World w;
    auto const pc = start(w, {"Ethernet1"});
    w.connectedIs(false);                  // no countdown: the flag stays to be seen
    w.sm->hasNotificationActiveIs(false);  // the member's own watcher is not what is tested here
    if (c.enabled) w.cdpIntf("Ethernet1");
    if (c.ownStatus) w.eth("Ethernet1", c.link == LinkStatus::up, c.stillMember);
    w.sm->hasNotificationActiveIs(true);
    pc->memberDel(Lan::IntfId("Ethernet1"));
    auto const map = w.mapEntry("Ethernet1");
    ASSERT_TRUE(map) << c.what;
    EXPECT_EQ(map->cleanupIntfStatus(), c.flagged) << c.what;
    EXPECT_EQ(map->cleanupAfter(), c.cleanupAfter) << c.what;
    // Leaving does not remove the label from the status entry, so it can still be traced to this
    // port-channel.
    EXPECT_EQ(w.status->intfStatus("Ethernet1")->lagName(), "Port-Channel1") << c.what;
  }
}

TEST(EthLagIntfStatusSmTest, PeerEthernetMembersAreIgnored) {
  World w;
  auto const pc = start(w, {"PeerEthernet1"});
  pc->memberIs(Lan::IntfId("PeerEthernet2"));
  pc->memberDel(Lan::IntfId("PeerEthernet1"));
  pc->memberIs(Lan::IntfId("Ethernet1/PeerEthernet"));  // only the prefix counts
  EXPECT_FALSE(w.mapEntry("PeerEthernet1"));
  EXPECT_FALSE(w.mapEntry("PeerEthernet2"));
  EXPECT_FALSE(w.status->intfStatus("PeerEthernet2"));
  EXPECT_TRUE(w.mapEntry("Ethernet1/PeerEthernet"));
  // One member at start-up, one join and one leave carry the prefix and return before the query.
  // Only Ethernet1/PeerEthernet reaches it, which makes one.
  EXPECT_EQ(w.queries(), 1u);
}

TEST(EthLagIntfStatusSmTest, DoDestroyRemovesThePortChannelAndItsUnfollowedMembers) {
  World w;
  // Ethernet2 is both enabled and a member, so the pass over the members skips it and the label
  // pass must remove it. Ethernet1 is not enabled and goes in the first pass.
  w.cdpIntf("Ethernet2");
  w.eth("Ethernet2", true, true);
  start(w, {"Ethernet1", "Ethernet2"});
  // A former member still labelled, enabled on its own; an unrelated entry.
  w.cdpIntf("Ethernet3");
  // Set up as a member so that its own watcher leaves the labelled entries below alone. It is not
  // in the port-channel's list, so only the label leads to it.
  w.eth("Ethernet3", true, true);
  w.entry("Ethernet3", "Port-Channel1");
  w.vi->intfToEsxMapIs("Ethernet3")->lagNameIs("Port-Channel1");
  w.entry("Ethernet4", "Port-Channel2");
  // Disabling CDP on the port-channel makes the owner drop the watcher and run its `doDestroy`.
  w.cdpLag("Port-Channel1", false);
  EXPECT_FALSE(w.sm->ethLagIntfStatusSm(Lan::IntfId("Port-Channel1")));
  for (char const* gone : {"Port-Channel1", "Ethernet1", "Ethernet2", "Ethernet3"}) {
    EXPECT_FALSE(w.status->intfStatus(gone)) << gone;
    EXPECT_FALSE(w.mapEntry(gone)) << gone;
  }
  // Its label names Port-Channel2, so the label comparison passes it by.
  EXPECT_TRUE(w.status->intfStatus("Ethernet4"));
}

TEST(EthLagIntfStatusSmTest, DoDestroyLeavesAnEnabledMemberWithoutLabelToItsWatcher) {
  World w;
  w.cdpIntf("Ethernet2");
  w.eth("Ethernet2", true, true);
  start(w, {"Ethernet2"});
  // With both labels cleared neither pass applies: the first skips Ethernet2 because it is
  // enabled, the second because its label no longer matches.
  w.mapEntry("Ethernet2")->lagNameIs("");
  w.status->intfStatus("Ethernet2")->lagNameIs("");
  // The deletion returns the watcher with its status still bound, which `doDestroy` needs in order
  // to walk the members.
  w.sm->ethLagIntfStatusSmDel(Lan::IntfId("Port-Channel1"))->doDestroy();
  EXPECT_TRUE(w.mapEntry("Ethernet2"));
  EXPECT_TRUE(w.status->intfStatus("Ethernet2"));
}

}  // namespace
}  // namespace GuestWatch::HostsTest
