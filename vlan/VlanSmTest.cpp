// The VLAN state machine as built: bound to its watched inputs, inert, switched on with its reactors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/Trace.h"

#include "vlan/VlanTestWorld.h"

namespace GuestWatch::Vlan {
namespace {

// Googletest builds a new fixture for each test, so the notifiee counts on the objects of w start
// afresh and one test's machine can't show up in another's counts.
struct VlanSmTest : ::testing::Test {
  // Clears the watched pointers in a copy of the inputs, so w keeps its own objects. The machine
  // is not stored in w.sm: the test holds the pointer and decides when the machine ends.
  VlanSm::Ptr make(bool withWatchedInputs) {
    VlanSm::Inputs in = w.inputs();
    if (!withWatchedInputs) {
      in.vi = nullptr;
      in.viConfig = nullptr;
      in.status = nullptr;
    }
    return vlanSmFactory(in);
  }

  VlanWorld w;
};

TEST_F(VlanSmTest, BuiltInertOnItsInputsWithItsNotificationsOn) {
  VlanSm::Ptr const sm = make(true);
  EXPECT_EQ(sm->inputs().vi, w.vi);
  EXPECT_EQ(sm->inputs().viConfig, w.viConfig);
  EXPECT_EQ(sm->inputs().status, w.status);
  EXPECT_EQ(sm->inputs().dynAllowedVlans, w.allowed);
  EXPECT_EQ(sm->inputs().vlanIdSet, w.vlanIdSet);
  EXPECT_EQ(sm->inputs().bridgingConfig, w.bridgingConfig);
  EXPECT_EQ(sm->inputs().netStatus, w.netStatus);
  EXPECT_EQ(sm->inputs().vlanMembersTable, w.table);
  // The factory alone does not initialise the machine. w.start() would also set the inventory's
  // initial sync, which this test leaves out.
  EXPECT_FALSE(sm->initialized());
  EXPECT_TRUE(sm->hasNotificationActive());
  EXPECT_EQ(w.vi->orbNotifieeCount(), 1u);
  EXPECT_EQ(w.viConfig->orbNotifieeCount(), 1u);
  EXPECT_EQ(w.status->orbNotifieeCount(), 1u);
}

TEST_F(VlanSmTest, AbsentWatchedInputsGetNoReactor) {
  VlanSm::Ptr const sm = make(false);
  EXPECT_FALSE(sm->inputs().vi);
  EXPECT_FALSE(sm->inputs().viConfig);
  EXPECT_FALSE(sm->inputs().status);
  sm->hasNotificationActiveIs(false);
  EXPECT_FALSE(sm->hasNotificationActive());
}

TEST_F(VlanSmTest, SwitchingReachesTheReactorsAndReleasingUnbindsThem) {
  VlanSm::Ptr sm = make(true);
  sm->hasNotificationActiveIs(false);
  EXPECT_EQ(w.vi->orbNotifieeCount(), 0u);
  EXPECT_EQ(w.status->orbNotifieeCount(), 0u);
  sm->hasNotificationActiveIs(true);
  EXPECT_EQ(w.viConfig->orbNotifieeCount(), 1u);
  // make() left no copy of the pointer in w, so this release destroys the machine. Notifications
  // are on at this point, so the zero counts below come from the destruction and not from the
  // earlier switch-off.
  sm = nullptr;
  EXPECT_EQ(w.vi->orbNotifieeCount(), 0u);
  EXPECT_EQ(w.viConfig->orbNotifieeCount(), 0u);
  EXPECT_EQ(w.status->orbNotifieeCount(), 0u);
}

// An interface entry, then a port group on it: the entry traces of the three machines, the name of the
// entry not among them.
TEST_F(VlanSmTest, EntryTracesOfTheInterfaceAndPortGroupWatchers) {
  w.start();
  // Capturing begins after start(), which keeps the messages of the machine's own start-up out of
  // the list.
  Orb::TraceCapture traces;
  Orb::traceSettingsIs("GuestWatch/8");
  w.status->intfStatusIs("Ethernet1");
  w.status->portGroupIs("pg-1");
  // cable() looks the port group up in the status, so pg-1 has to be entered before this line.
  w.cable("Ethernet1", "pg-1");
  Orb::traceSettingsIs("");
  std::vector<std::string> entries;
  for (auto const& r : traces.records())
    if (r.enabled && r.file == Orb::String8("VlanSm") && r.message.stringValue().starts_with("void "))
      entries.push_back(r.message.stringValue());
  // Compares the whole list in order, so an extra, missing or moved entry trace fails. The allowed
  // VLANs are updated twice for Ethernet1: once as its watcher starts and again after the port
  // group's watcher has started.
  EXPECT_EQ(entries,
            (std::vector<std::string>{"void GuestWatch::Vlan::VlanSm::handleIntfStatus(Orb::Name)",
                                      "void GuestWatch::Vlan::IntfStatusSm::handleInitialized()",
                                      "void GuestWatch::Vlan::IntfStatusSm::handlePortGroup()",
                                      "void GuestWatch::Vlan::IntfStatusSm::doUpdateAllowedVlans() Ethernet1",
                                      "void GuestWatch::Vlan::IntfStatusSm::handlePortGroup(Orb::String8)(pg-1)",
                                      "void GuestWatch::Vlan::PortGroupSm::handleInitialized()",
                                      "void GuestWatch::Vlan::IntfStatusSm::doUpdateAllowedVlans() Ethernet1"}));
}

TEST(VlanMembersTableTest, EntriesAreNamedByTheirIdAndWalkedInAscendingOrder) {
  VlanMembersTable::Ptr const table = vlanMembersTableFactory("vlantable");
  // The ids go in as 300, 1, 4094, so the ascending walk below can't simply be the order of
  // insertion.
  for (Orb::U16 id : {300, 1, 4094}) table->vlanMembersIs(id, id)->intfsIs("Ethernet1", true);
  std::vector<Orb::U16> ids;
  for (auto it = table->vlanMembersIteratorConst(); it; ++it) ids.push_back(it->vlanId());
  EXPECT_EQ(ids, (std::vector<Orb::U16>{1, 300, 4094}));
  EXPECT_EQ(table->vlanMembers(300)->name(), "300");
  EXPECT_EQ(table->vlanMembers(300)->parent(), table.ptr());
  EXPECT_TRUE(table->vlanMembers(1)->intfs("Ethernet1"));
  EXPECT_EQ(vlanMembersFactory("7", 7)->vlanId(), 7);
}

}  // namespace
}  // namespace GuestWatch::Vlan
