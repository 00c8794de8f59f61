// The Ethernet watcher: link and forwarding-model changes on the interface's map and status entries, and
// its clean-up when the owner drops it.
#include "hosts/EthIntfStatusSm.h"

#include <gtest/gtest.h>

#include "hosts/HostsTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

using Interface::IntfForwardingModel;
using Interface::LinkStatus;

// Ethernet1 tracked, its entries labelled as a port-channel watcher does; its map entry carries host data
// as the library leaves it.
Interface::EthIntfStatus::Ptr start(World& w, bool linkUp, bool member, char const* lagName = "") {
  // The configuration and the interface must exist before the build, so that the owner's start-up
  // creates the watcher and its first pass sees the chosen link and forwarding model.
  w.cdpIntf("Ethernet1");
  auto const intf = w.eth("Ethernet1", linkUp, member);
  w.build();
  // Labelled entries are added only after the build, since the first pass has by then dropped any
  // unlabelled ones of a member.
  if (*lagName) {
    w.entry("Ethernet1", lagName);
    w.vi->intfToEsxMapIs("Ethernet1")->lagNameIs(lagName);
  }
  // The value host-1 serves as a mark: an entry that still has it was not touched, while an empty
  // one was reset or made anew. A member started without a label has no map entry, hence the test
  // for null.
  if (auto const entry = w.mapEntry("Ethernet1")) entry->hostRefIs("host-1");
  return intf;
}

// The start-up pass does not look at the link, so an interface that is already down gets its
// entries without a clean-up flag.
TEST(EthIntfStatusSmTest, ANewWatcherMakesTheEntriesAndRunsNoLinkHandler) {
  for (bool linkUp : {true, false}) {
    World fresh;
    fresh.cdpIntf("Ethernet1");
    fresh.eth("Ethernet1", linkUp);
    fresh.build();
    ASSERT_TRUE(fresh.mapEntry("Ethernet1")) << linkUp;
    EXPECT_FALSE(fresh.mapEntry("Ethernet1")->cleanupIntfStatus()) << linkUp;
    EXPECT_TRUE(fresh.status->intfStatus("Ethernet1")) << linkUp;
    EXPECT_EQ(fresh.queries(), 0u) << linkUp;
  }
}

TEST(EthIntfStatusSmTest, LinkChangesOfAStandaloneInterfaceAndOfAMember) {
  struct Case {
    bool member;
    LinkStatus to;
    bool flagged;
    char const* hostRef;
    std::size_t queries;
  };
  // Starting from the opposite link state.
  Case const cases[] = {{false, LinkStatus::down, true, "host-1", 0},
                        {false, LinkStatus::up, false, "", 1},
                        {true, LinkStatus::down, false, "host-1", 0},
                        {true, LinkStatus::up, false, "host-1", 0}};
  for (auto const& c : cases) {
    World w;
    w.connectedIs(true);
    // The label is needed for a member, because the helper gives it a map entry only then.
    auto const intf = start(w, c.to != LinkStatus::up, c.member, c.member ? "Port-Channel1" : "");
    auto const entry = w.mapEntry("Ethernet1");
    // Neither link path writes 1: down sets 4 and up resets to 0. A 1 at the end therefore proves
    // that the handler returned early for a member.
    entry->cleanupAfterIs(1);
    intf->linkStatusIs(c.to);
    // Link changes edit the map entry in place, unlike a forwarding-model change to standalone,
    // which replaces it.
    ASSERT_EQ(w.mapEntry("Ethernet1"), entry);
    EXPECT_EQ(entry->cleanupIntfStatus(), c.flagged) << c.member << int(c.to);
    EXPECT_EQ(entry->cleanupAfter(), c.flagged                             ? 4
                                     : c.to == LinkStatus::up && !c.member ? 0
                                                                           : 1)
        << c.member << int(c.to);
    EXPECT_EQ(entry->hostRef(), c.hostRef) << c.member << int(c.to);
    // Only a standalone interface coming up starts a query; going down just waits for later runs.
    EXPECT_EQ(w.queries(), c.queries) << c.member << int(c.to);
  }
}

TEST(EthIntfStatusSmTest, ALinkDownWithoutMapEntryFlagsNothing) {
  World w;
  auto const intf = start(w, true, false);
  // The link-down handler looks the entry up and does not create one, so it must still be absent
  // at the end.
  w.vi->intfToEsxMapDel("Ethernet1");
  intf->linkStatusIs(LinkStatus::down);
  EXPECT_FALSE(w.mapEntry("Ethernet1"));
}

TEST(EthIntfStatusSmTest, BecomingAMemberDropsOnlyTheEntriesNoPortChannelLabelled) {
  for (bool labelled : {false, true}) {
    World w;
    auto const intf = start(w, true, false);
    if (labelled) {
      // These labels stand for a port-channel watcher that took the interface in before its
      // forwarding model changed.
      w.mapEntry("Ethernet1")->lagNameIs("Port-Channel1");
      w.status->intfStatus("Ethernet1")->lagNameIs("Port-Channel1");
    }
    intf->forwardingModelIs(IntfForwardingModel::lagMember);
    EXPECT_EQ(bool(w.mapEntry("Ethernet1")), labelled);
    EXPECT_EQ(bool(w.status->intfStatus("Ethernet1")), labelled);
  }
}

TEST(EthIntfStatusSmTest, LeavingAPortChannelStartsTheEntriesAfresh) {
  World w;
  auto const intf = start(w, true, true, "Port-Channel1");
  // Holding the old entry keeps its address from being reused, so the comparison with the new one
  // is reliable.
  auto const before = w.status->intfStatus("Ethernet1");
  before->hostNameIs("esx-1");
  // Ethernet1 is the only interface in this VM entry, so its leaving empties the entry, then the
  // segment, and the final segment count is 0.
  w.vmEntry("Port-Channel1", "web", "00:50:56:00:00:01", {"Ethernet1"});
  // The handler finds the label on the status entry, cleans up the port-channel's VM entries, then
  // deletes the entry and makes a new one.
  intf->forwardingModelIs(IntfForwardingModel::bridged);
  auto const entry = w.status->intfStatus("Ethernet1");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry, before);
  EXPECT_EQ(entry->lagName(), "");
  EXPECT_EQ(entry->hostName(), "");
  EXPECT_EQ(w.mapEntry("Ethernet1")->lagName(), "");
  EXPECT_EQ(w.mapEntry("Ethernet1")->hostRef(), "");
  EXPECT_EQ(w.status->intfStatus("Port-Channel1")->portGroupSegments(), 0u);
}

// Kept as the watcher has it: any forwarding-model change of a standalone interface gives it a fresh entry.
TEST(EthIntfStatusSmTest, AForwardingModelChangeOfAStandaloneInterfaceDropsAPendingDownFlag) {
  World w;
  auto const intf = start(w, true, false);
  intf->linkStatusIs(LinkStatus::down);
  ASSERT_TRUE(w.mapEntry("Ethernet1")->cleanupIntfStatus());
  // A routed interface is no member, so the handler replaces the map entry, and the flag and count
  // of 4 go with the old object.
  intf->forwardingModelIs(IntfForwardingModel::routed);
  EXPECT_FALSE(w.mapEntry("Ethernet1")->cleanupIntfStatus());
}

TEST(EthIntfStatusSmTest, DoDestroyRemovesOnlyAStandaloneInterfacesOwnEntries) {
  struct Case {
    bool member;
    char const* lagName;
    bool dropMap;
    bool mapKept;
    bool statusKept;
  };
  // The rows differ in where doDestroy stops: the first runs to the end and removes both entries,
  // the second stops at the missing map entry and leaves the status entry, the third stops at the
  // label, and the fourth returns at once as a member.
  Case const cases[] = {{false, "", false, false, false},
                        {false, "", true, false, true},
                        {false, "Port-Channel1", false, true, true},
                        {true, "Port-Channel1", false, true, true}};
  for (auto const& c : cases) {
    World w;
    start(w, true, c.member, c.lagName);
    if (c.dropMap) w.vi->intfToEsxMapDel("Ethernet1");
    // Switching CDP off for the interface makes the owner drop the watcher and call doDestroy, so
    // the test takes the owner's path instead of calling it directly.
    w.cdpIntf("Ethernet1", false);
    ASSERT_FALSE(w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1")));
    EXPECT_EQ(bool(w.mapEntry("Ethernet1")), c.mapKept) << c.member << c.lagName << c.dropMap;
    EXPECT_EQ(bool(w.status->intfStatus("Ethernet1")), c.statusKept) << c.member << c.lagName << c.dropMap;
  }
}

}  // namespace
}  // namespace GuestWatch::HostsTest
