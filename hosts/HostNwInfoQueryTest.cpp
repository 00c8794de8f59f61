// The periodic host query in virtual time: the clean-up countdown of flagged map entries, the request per
// connected run, the timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/HostsTestWorld.h"
#include "platform/vmwarevi/Factories.h"

namespace GuestWatch::HostsTest {
namespace {

// Ethernet1 tracked with its link up, its NIC vmnic0 of host-1 tied to it as the library leaves it.
struct HostNwInfoQueryTest : ::testing::Test {
  HostNwInfoQueryTest() {
    w.cdpIntf("Ethernet1");
    link = w.eth("Ethernet1");
    w.build();
    w.connectedIs(true);
    Orb::activityManager()->runUntilIdle();  // the first run is due at once
    nic = w.pnic("host-1", "vmnic0", "Ethernet1");
    tieToHost("Ethernet1");
  }
  void tieToHost(char const* name) const {
    auto const entry = w.mapEntry(name);
    entry->hostRefIs("host-1");
    entry->vmnicKeyIs("vmnic0");
  }
  // One period later, with the run it brings.
  void period() const { Orb::activityManager()->advanceBy(HostNwInfoSm::kQueryPeriod); }
  std::vector<std::string> countdown() const {
    std::vector<std::string> out;
    for (auto const& t : traces.recent())
      if (t.starts_with("cleanupAfter is") || t.starts_with(" cleanup Intf")) out.push_back(t);
    return out;
  }

  World w;
  Interface::EthIntfStatus::Ptr link;
  VmwareVI::Pnic::Ptr nic;
  SessionTest::Traces traces;
};

TEST_F(HostNwInfoQueryTest, EachConnectedRunQueuesOneQueryAndRearmsTheTimer) {
  ASSERT_EQ(w.queries(), 1u);
  auto const request = Orb::Ptr<VmwareVI::UpdateHostNwInfoRequest const>(
      dynamic_cast<VmwareVI::UpdateHostNwInfoRequest const*>(w.log->requests[0].ptr()));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->name(), "UpdateHostNwInfoRequest");
  EXPECT_TRUE(request->queryAllHosts());
  EXPECT_EQ(request->bridgeMacAddr(), kBridge);
  EXPECT_EQ(w.sm->reactor<&HostNwInfoSmInputs::clock>()->timeMin(), 1030.0);
  period();
  EXPECT_EQ(w.queries(), 2u);
  w.sm->handleTime();  // an immediate run at 1030: one more, and the timer 30 s after it
  EXPECT_EQ(w.queries(), 3u);
  Orb::activityManager()->advanceBy(10.0);
  EXPECT_EQ(w.sm->reactor<&HostNwInfoSmInputs::clock>()->timeMin(), 1060.0);
  EXPECT_EQ(w.queries(), 3u);
}

TEST_F(HostNwInfoQueryTest, DisconnectedRunsNeitherCountNorQuery) {
  link->linkStatusIs(Interface::LinkStatus::down);
  w.connectedIs(false);
  period();
  period();
  EXPECT_EQ(w.queries(), 1u);
  EXPECT_EQ(w.mapEntry("Ethernet1")->cleanupAfter(), 4);
  EXPECT_EQ(w.sm->reactor<&HostNwInfoSmInputs::clock>()->timeMin(), 1090.0);
}

TEST_F(HostNwInfoQueryTest, ALinkThatStaysDownIsCleanedUpByTheFifthRun) {
  auto const before = w.status->intfStatus("Ethernet1");
  before->hostNameIs("esx-1");
  link->linkStatusIs(Interface::LinkStatus::down);
  traces.clear();
  for (int i = 0; i < 4; ++i) period();
  EXPECT_EQ(countdown(), (std::vector<std::string>{"cleanupAfter is  3", "cleanupAfter is  2", "cleanupAfter is  1",
                                                   "cleanupAfter is  0"}));
  EXPECT_EQ(w.status->intfStatus("Ethernet1"), before);
  traces.clear();
  period();
  EXPECT_EQ(countdown(), (std::vector<std::string>{" cleanup Intf Ethernet1GuestWatch::IntfStatus(Ethernet1)"}));
  auto const after = w.status->intfStatus("Ethernet1");
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->hostName(), "");
  auto const entry = w.mapEntry("Ethernet1");
  EXPECT_FALSE(entry->cleanupIntfStatus());
  EXPECT_EQ(entry->hostRef(), "host-1");
  EXPECT_EQ(entry->vmnicKey(), "vmnic0");
  EXPECT_EQ(nic->peerIntf(), "");
  EXPECT_EQ(nic->peerDevId(), "");
  EXPECT_EQ(w.queries(), 6u);
  period();  // nothing flagged any more
  EXPECT_EQ(w.status->intfStatus("Ethernet1"), after);
}

TEST_F(HostNwInfoQueryTest, ALinkBackUpCancelsTheCleanUp) {
  auto const before = w.status->intfStatus("Ethernet1");
  link->linkStatusIs(Interface::LinkStatus::down);
  period();
  link->linkStatusIs(Interface::LinkStatus::up);  // fresh entry and an immediate run
  EXPECT_EQ(w.queries(), 3u);
  for (int i = 0; i < 5; ++i) period();
  EXPECT_EQ(w.status->intfStatus("Ethernet1"), before);
  EXPECT_FALSE(w.mapEntry("Ethernet1")->cleanupIntfStatus());
}

TEST_F(HostNwInfoQueryTest, ANicThatNamesAnotherInterfaceKeepsItsNeighbour) {
  nic->peerIntfIs("Ethernet2");
  link->linkStatusIs(Interface::LinkStatus::down);
  for (int i = 0; i < 5; ++i) period();
  EXPECT_FALSE(w.mapEntry("Ethernet1")->cleanupIntfStatus());
  EXPECT_EQ(nic->peerIntf(), "Ethernet2");
  EXPECT_EQ(nic->peerDevId(), kBridge);
}

TEST_F(HostNwInfoQueryTest, EntriesNotFlaggedAreNeverTouched) {
  auto const entry = w.mapEntry("Ethernet1");
  entry->cleanupAfterIs(0);
  auto const other = w.vi->intfToEsxMapIs("Ethernet2");
  other->cleanupAfterIs(3);
  for (int i = 0; i < 3; ++i) period();
  EXPECT_EQ(other->cleanupAfter(), 3);
  EXPECT_TRUE(w.status->intfStatus("Ethernet1"));
}

// A member that leaves: with its link up the immediate run cleans it up; with it down the count is 4.
TEST_F(HostNwInfoQueryTest, AMemberThatLeavesIsCleanedUpByTheImmediateRunOrAfterTheCountdown) {
  for (bool linkUp : {true, false}) {
    World m;
    m.connectedIs(true);
    m.cdpLag("Port-Channel1");
    m.eth("Ethernet5", linkUp, true);
    auto const pc = m.portChannel("Port-Channel1", {"Ethernet5"});
    m.vmEntry("Port-Channel1", "web", "00:50:56:00:00:01", {"Ethernet5"});
    m.build();
    m.mapEntry("Ethernet5")->hostRefIs("host-1");
    pc->memberDel(Lan::IntfId("Ethernet5"));
    if (!linkUp) {
      EXPECT_EQ(m.mapEntry("Ethernet5")->cleanupAfter(), 3);  // the immediate run counted once
      for (int i = 0; i < 4; ++i) m.sm->handleTime();
    }
    EXPECT_FALSE(m.mapEntry("Ethernet5")) << linkUp;
    EXPECT_FALSE(m.status->intfStatus("Ethernet5")) << linkUp;
    EXPECT_EQ(m.status->intfStatus("Port-Channel1")->portGroupSegments(), 0u) << linkUp;
  }
}

// A flagged entry whose status entry a sweep took: the NIC still forgets the interface; a member's map
// entry goes, a standalone one is unflagged; the walk goes on.
TEST_F(HostNwInfoQueryTest, AFlaggedEntryWithoutStatusEntryIsSettledAndTheWalkGoesOn) {
  struct Case {
    char const* name;
    char const* lagName;
    bool kept;
  };
  Case const cases[] = {{"Ethernet6", "Port-Channel1", false}, {"Ethernet7", "", true}};
  for (auto const& c : cases) {
    auto const entry = w.vi->intfToEsxMapIs(c.name);
    entry->lagNameIs(c.lagName);
    entry->cleanupIntfStatusIs(true);
    w.pnic("host-2", c.name, c.name);
    entry->hostRefIs("host-2");
    entry->vmnicKeyIs(c.name);
  }
  link->linkStatusIs(Interface::LinkStatus::down);
  w.mapEntry("Ethernet1")->cleanupAfterIs(0);
  w.vi->intfToEsxMapIs("Ethernet8")->cleanupIntfStatusIs(true);
  w.vi->intfToEsxMap("Ethernet8")->cleanupAfterIs(2);  // met after the two
  period();
  for (auto const& c : cases) {
    EXPECT_EQ(bool(w.mapEntry(c.name)), c.kept) << c.name;
    if (c.kept) {
      EXPECT_FALSE(w.mapEntry(c.name)->cleanupIntfStatus());
    }
    EXPECT_FALSE(w.status->intfStatus(c.name)) << c.name;
    EXPECT_EQ(w.vi->esxHost("host-2")->pnic(c.name)->peerIntf(), "") << c.name;
  }
  EXPECT_EQ(w.mapEntry("Ethernet8")->cleanupAfter(), 1);
  EXPECT_FALSE(w.mapEntry("Ethernet1")->cleanupIntfStatus());
}

TEST(HostNwInfoQueryUninitialisedTest, ARunBeforeStartUpDoesNothing) {
  World w;
  w.connectedIs(true);
  HostNwInfoSm::Ptr const sm(new HostNwInfoSm(w.inputs()));
  sm->reactor<&HostNwInfoSmInputs::clock>()->timeMinIs(2000.0);
  sm->handleTime();
  EXPECT_EQ(w.queries(), 0u);
  EXPECT_EQ(sm->reactor<&HostNwInfoSmInputs::clock>()->timeMin(), 2000.0);
}

}  // namespace
}  // namespace GuestWatch::HostsTest
