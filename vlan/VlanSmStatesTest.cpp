// The VLAN state machine's states: inert until the first synchronisation, then on or off with autoVlan.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vlan/VlanTestWorld.h"

namespace GuestWatch::Vlan {
namespace {

// Two interfaces with one port group each: Ethernet1 carries VLAN 10 and Ethernet2 VLAN 20. The
// machine is not built here, so a test can change the inputs before it calls build() or start().
struct VlanSmStatesTest : ::testing::Test {
  VlanSmStatesTest() {
    w.portGroup("web", "10");
    w.portGroup("db", "20");
    w.cable("Ethernet1", "web");
    w.cable("Ethernet2", "db");
  }
  // Outputs as an earlier run of the agent left them in the state file.
  void leftFromEarlierRun() {
    // Ethernet9 has no interface entry, so only the clearing of stale outputs can remove it.
    // Ethernet1 has one, and its watcher has to reduce "10,11" to "10".
    w.allowed->vlansByIntfIdIs(Lan::IntfId("Ethernet9"), "5");
    w.allowed->vlansByIntfIdIs(Lan::IntfId("Ethernet1"), "10,11");
    w.vlanIdSet->vlansIs("5,10,11");
  }
  VlanWorld w;
};

TEST_F(VlanSmStatesTest, InertUntilTheFirstSynchronisation) {
  w.build();
  // Each of these changes reaches a bound reactor, but the handlers return because the machine is
  // not initialized.
  w.viConfig->allowedVlansIs("1-5");
  w.viConfig->autoVlanIs(false);
  w.viConfig->autoVlanIs(true);
  w.cable("Ethernet3", "web");
  w.status->intfStatusDel("Ethernet2");
  // Runs pending activities, so that a start that was merely delayed would show up below.
  Orb::activityManager()->runUntilIdle();
  EXPECT_FALSE(w.sm->initialized());
  EXPECT_EQ(w.sm->intfStatusSms(), 0u);
  EXPECT_EQ(w.allowedVlans(), "");
  EXPECT_EQ(w.members(), "");
  EXPECT_TRUE(w.messages().empty());
}

// A restart finds the inputs an earlier run left (brought back by the state file) and keeps them, within
// the session's range, beside what this run computes until the first host query after the inventory's
// synchronisation has tied the uplinks; then each interface carries what this run computes.
TEST(VlanSmRestartTest, WhatAnEarlierRunLeftIsKeptUntilTheInterfaceStatusIsWhole) {
  struct Step {
    char const* what;
    std::function<void(VlanWorld&)> act;
    char const* allowed;
    char const* inUse;
    char const* members;
  };
  auto const whole = [](VlanWorld& w) { w.vi->initialNetworkHintsIs(true); };
  struct Case {
    char const* name;
    std::vector<Step> steps;
  } const cases[] = {
      {"kept, then exact",
       {{"start", [](VlanWorld& w) { w.start(); }, "Ethernet1:10-11 Ethernet2:20 Ethernet9:5", "5,10,11,20",
         "Ethernet1:10 Ethernet2:20"},
        {"a VM's port group comes", [](VlanWorld& w) { w.cable("Ethernet2", "web"); },
         "Ethernet1:10-11 Ethernet2:10,20 Ethernet9:5", "5,10,11,20", "Ethernet1:10 Ethernet2:10,20"},
        {"whole", whole, "Ethernet1:10 Ethernet2:10,20", "10,20", "Ethernet1:10 Ethernet2:10,20"}}},
      {"already whole at the start",
       {{"start",
         [&](VlanWorld& w) {
           whole(w);
           w.start();
         },
         "Ethernet1:10 Ethernet2:20", "10,20", "Ethernet1:10 Ethernet2:20"}}},
      {"kept within a narrower range",
       {{"start", [](VlanWorld& w) { w.start(); }, "Ethernet1:10-11 Ethernet2:20 Ethernet9:5", "5,10,11,20",
         "Ethernet1:10 Ethernet2:20"},
        {"range 1-10", [](VlanWorld& w) { w.viConfig->allowedVlansIs("1-10"); }, "Ethernet1:10 Ethernet9:5", "5,10",
         "Ethernet1:10"},
        {"whole", whole, "Ethernet1:10", "10", "Ethernet1:10"}}},
      {"an entry that goes takes its VLANs at once, for good",
       {{"start", [](VlanWorld& w) { w.start(); }, "Ethernet1:10-11 Ethernet2:20 Ethernet9:5", "5,10,11,20",
         "Ethernet1:10 Ethernet2:20"},
        {"Ethernet1 goes", [](VlanWorld& w) { w.status->intfStatusDel("Ethernet1"); }, "Ethernet2:20 Ethernet9:5",
         "5,10,11,20", "Ethernet2:20"},
        {"Ethernet1 comes back", [](VlanWorld& w) { w.status->intfStatusIs("Ethernet1"); }, "Ethernet2:20 Ethernet9:5",
         "5,10,11,20", "Ethernet2:20"},
        {"whole", whole, "Ethernet2:20", "20", "Ethernet2:20"}}},
      {"autoVlan off clears it all",
       {{"start", [](VlanWorld& w) { w.start(); }, "Ethernet1:10-11 Ethernet2:20 Ethernet9:5", "5,10,11,20",
         "Ethernet1:10 Ethernet2:20"},
        {"off", [](VlanWorld& w) { w.viConfig->autoVlanIs(false); }, "", "", ""},
        {"on", [](VlanWorld& w) { w.viConfig->autoVlanIs(true); }, "Ethernet1:10 Ethernet2:20", "10,20",
         "Ethernet1:10 Ethernet2:20"}}},
  };
  for (Case const& c : cases) {
    VlanWorld w;
    w.portGroup("web", "10");
    w.portGroup("db", "20");
    w.cable("Ethernet1", "web");
    w.cable("Ethernet2", "db");
    w.allowed->vlansByIntfIdIs(Lan::IntfId("Ethernet9"), "5");
    w.allowed->vlansByIntfIdIs(Lan::IntfId("Ethernet1"), "10,11");
    w.vlanIdSet->vlansIs("5,10,11");
    for (Step const& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + ": " + step.what);
      step.act(w);
      EXPECT_EQ(w.allowedVlans(), step.allowed);
      EXPECT_EQ(w.vlanIdSet->vlans(), step.inUse);
      EXPECT_EQ(w.members(), step.members) << "only what this run computes is a member";
    }
  }
}

TEST_F(VlanSmStatesTest, OffAtTheFirstSynchronisationClearsEveryOutput) {
  leftFromEarlierRun();
  // The leftovers do not include the membership table, so an entry is added to give the clearing
  // something to remove.
  w.table->vlanMembersIs(5, 5)->intfsIs("Ethernet9", true);
  w.viConfig->autoVlanIs(false);
  w.start();
  EXPECT_TRUE(w.sm->initialized());
  EXPECT_EQ(w.sm->intfStatusSms(), 0u);
  EXPECT_EQ(w.allowedVlans(), "");
  EXPECT_EQ(w.members(), "");
  EXPECT_EQ(w.vlanIdSet->vlans(), "");
}

TEST_F(VlanSmStatesTest, ANotificationOfFalseStartsAfreshToo) {
  w.start();
  w.viConfig->autoVlanIs(false);
  // The handler ignores the value, so false runs the start again; with autoVlan off that must not
  // create watchers.
  w.vi->initialSyncIs(false);
  EXPECT_EQ(w.sm->intfStatusSms(), 0u);
  w.viConfig->autoVlanIs(true);
  // Planted while the machine runs, this output belongs to no watcher and goes when a new start
  // clears stale outputs.
  w.allowed->vlansByIntfIdIs(Lan::IntfId("Ethernet9"), "5");
  w.vi->initialSyncIs(true);
  w.vi->initialSyncIs(false);
  EXPECT_EQ(w.sm->intfStatusSms(), 2u);
  EXPECT_EQ(w.allowedVlans(), "Ethernet1:10 Ethernet2:20");
}

TEST_F(VlanSmStatesTest, OffClearsTheFourOutputsWithoutAMessageAndOnReplays) {
  w.start();
  // Discards the requests from the start, so that the later checks see only what follows.
  w.messages();
  w.viConfig->autoVlanIs(false);
  EXPECT_EQ(w.sm->intfStatusSms(), 0u);
  EXPECT_EQ(w.allowedVlans(), "");
  EXPECT_EQ(w.members(), "");
  EXPECT_EQ(w.vlanIdSet->vlans(), "");
  EXPECT_TRUE(w.messages().empty());

  w.cable("Ethernet3", "web");
  // The session's set is recomputed even while off. With 1-15, VLAN 10 stays allowed and VLAN 20
  // does not, so below there are three watchers but only two interfaces with an output.
  w.viConfig->allowedVlansIs("1-15");
  EXPECT_EQ(w.sm->intfStatusSms(), 0u) << "no watcher while off";
  w.viConfig->autoVlanIs(true);
  EXPECT_EQ(w.sm->intfStatusSms(), 3u);
  EXPECT_EQ(w.allowedVlans(), "Ethernet1:10 Ethernet3:10");
  EXPECT_EQ(w.vlanIdSet->vlans(), "10");
  EXPECT_EQ(w.messages().size(), 2u) << "VLAN 10 added and opened, then opened on Ethernet3";
}

TEST_F(VlanSmStatesTest, ARemovedEntryLosesItsWatcherBeforeItIsWithdrawn) {
  w.start();
  w.messages();
  // This reference keeps the watcher alive after it leaves the map, so that its emptied state can
  // be inspected.
  auto const watcher = w.sm->intfStatusSm("Ethernet2");
  w.status->intfStatusDel("Ethernet2");
  EXPECT_FALSE(w.sm->intfStatusSm("Ethernet2"));
  EXPECT_EQ(watcher->portGroupSms(), 0u);
  EXPECT_EQ(w.allowedVlans(), "Ethernet1:10");
  EXPECT_EQ(w.members(), "Ethernet1:10");
  EXPECT_EQ(w.vlanIdSet->vlans(), "10");
  // Ethernet2 was the only member of VLAN 20, so the VLAN is removed from the switch as well as
  // pruned from the interface. Both texts arrive in one request.
  EXPECT_EQ(w.messages(), (Requests{{" VLAN 20 removed on Norvale switch sw1.lab",
                                     "VLAN 20 pruned on interface Ethernet2 Norvale switch sw1.lab"}}));
  // Ethernet7 never had an entry or a watcher, so deleting it must stay silent.
  w.status->intfStatusDel("Ethernet7");
  EXPECT_TRUE(w.messages().empty());
}

TEST_F(VlanSmStatesTest, ARepeatedNotificationKeepsTheWatcher) {
  w.start();
  auto const watcher = w.sm->intfStatusSm("Ethernet1");
  // The same entry is reported once by name and once through the walk over all entries; neither
  // may replace the watcher.
  w.sm->handleIntfStatus("Ethernet1");
  w.sm->handleIntfStatus();
  EXPECT_EQ(w.sm->intfStatusSm("Ethernet1"), watcher);
}

TEST_F(VlanSmStatesTest, VlansInUseAreTheTableIdsAscending) {
  // With autoVlan off no watcher adds VLANs 10 and 20, so the table holds just the ids set here.
  w.viConfig->autoVlanIs(false);
  w.start();
  for (Orb::U16 id : {4094, 1, 300}) w.table->vlanMembersIs(id, id)->intfsIs("Ethernet1", true);
  // The machine has no reactor on the table, so a direct change is published only by this call.
  w.sm->doUpdateVlans();
  EXPECT_EQ(w.vlanIdSet->vlans(), "1,300,4094");
}

}  // namespace
}  // namespace GuestWatch::Vlan
