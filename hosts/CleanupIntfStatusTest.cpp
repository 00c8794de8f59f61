// A member leaving its port-channel's VM entries: shared entries stay, emptied entries and segments go.
#include "hosts/CleanupIntfStatus.h"

#include <gtest/gtest.h>

#include "hosts/HostsTestWorld.h"

namespace GuestWatch::HostsTest {
namespace {

// Three segments start under Port-Channel1 (web, db and vmotion), and web alone should survive,
// with one VM entry.
TEST(CleanupIntfStatusTest, TheMemberLeavesItsPortChannelsVmEntries) {
  World w;
  w.vmEntry("Port-Channel1", "web", "00:50:56:00:00:01", {"Ethernet5", "Ethernet6"});           // shared: stays
  w.vmEntry("Port-Channel1", "web", "00:50:56:00:00:02", {"Ethernet5"});                        // emptied: goes
  w.vmEntry("Port-Channel1", "db", "00:50:56:00:00:03", {"Ethernet5"});                         // segment emptied
  // The member was never in this segment, so its removal shows that segments already empty before
  // the call go too.
  w.status->intfStatus("Port-Channel1")->portGroupSegmentIs("vmotion", PortGroup::PtrConst());  // empty before
  w.vmEntry("Port-Channel2", "web", "00:50:56:00:00:04", {"Ethernet5"});                        // another port-channel
  // The label on this entry picks the port-channel to clean. Port-Channel2 also lists Ethernet5
  // but must keep it.
  auto const member = w.entry("Ethernet5", "Port-Channel1");
  cleanupIntfStatus(w.status, member);

  auto const pc = w.status->intfStatus("Port-Channel1");
  ASSERT_EQ(pc->portGroupSegments(), 1u);
  auto const web = pc->portGroupSegment("web");
  ASSERT_TRUE(web);
  ASSERT_EQ(web->vmEntrys(), 1u);
  auto const shared = web->vmEntry(*Lan::EthAddr::parse("00:50:56:00:00:01"));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->intfs(), 1u);
  EXPECT_TRUE(shared->intf("Ethernet6"));
  EXPECT_EQ(w.status->intfStatus("Port-Channel2")->portGroupSegment("web")->vmEntrys(), 1u);
  // The member's own status entry is left in place; deleting it is up to the caller.
  EXPECT_TRUE(w.status->intfStatus("Ethernet5"));
}

TEST(CleanupIntfStatusTest, NoPortChannelEntryNoChange) {
  // The first label is empty and the second names a port-channel that has no status entry.
  for (char const* lagName : {"", "Port-Channel9"}) {
    World w;
    w.vmEntry("Port-Channel1", "web", "00:50:56:00:00:02", {"Ethernet5"});
    cleanupIntfStatus(w.status, w.entry("Ethernet5", lagName));
    // Ethernet5 is alone in its VM entry, so a clean-up that reached Port-Channel1 by mistake
    // would bring this count to 0.
    EXPECT_EQ(w.status->intfStatus("Port-Channel1")->portGroupSegments(), 1u) << lagName;
  }
}

}  // namespace
}  // namespace GuestWatch::HostsTest
