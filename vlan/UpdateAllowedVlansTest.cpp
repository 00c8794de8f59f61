// The allowed-VLAN computation, step by step over two interfaces: the membership table, both bridging
// inputs and every request's messages after each change.
#include <gtest/gtest.h>

#include <functional>

#include "platform/orb/Trace.h"

#include "vlan/VlanTestWorld.h"

namespace GuestWatch::Vlan {
namespace {

// The VLAN-in-use text of the ids a range text names: "1-3,7" gives "1,2,3,7".
std::string commaList(Orb::String8 const& ranges) {
  // Expands through the same parser the computation uses; a range text it cannot read fails the
  // test.
  BrixUtils::VlanIdSet::Ptr const set(new BrixUtils::VlanIdSet());
  EXPECT_TRUE(BrixUtils::computeVlanSet(set, ranges));
  std::string out;
  for (unsigned v = 1; v <= 4094; ++v)
    if (set->vlan(static_cast<Orb::U16>(v))) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

// One change and the full state expected after it. The steps share one world, so each starts from
// what the previous one left and their order matters.
struct Step {
  char const* what;
  std::function<void(VlanWorld&)> change;
  char const* members;
  char const* allowed;
  char const* inUse;  // a range text, published as its comma list
  Requests messages;
};

// Starts with a blank because it is appended directly to a message's last word.
std::string const sw = " Norvale switch sw1.lab";

TEST(UpdateAllowedVlansTest, TwoInterfacesThroughAddOpenPruneRemove) {
  VlanWorld w;
  // Makes VLAN 30 static, so that it never shows in an "added" or "removed" message below, though
  // interfaces open and prune it.
  w.bridgingConfig->vlanConfigIs(::Vlan::VlanId(30));
  w.portGroup("web", "10");
  w.portGroup("db", "30");
  // The trunk text includes 0, which the computation drops: the step that cables it expects
  // 1-4094. That step adds 1-29 and 31-4094 to the switch, as 30 is static and already in use on
  // Ethernet1.
  w.trunk("all", "0-4094");
  w.start();
  Step const steps[] = {
      {"a first interface takes VLAN 10",
       [](VlanWorld& x) { x.cable("Ethernet1", "web"); },
       "Ethernet1:10",
       "Ethernet1:10",
       "10",
       {{" VLAN 10 added on" + sw, "VLAN 10 opened on interface Ethernet1" + sw}}},
      {"a second one only opens it",
       [](VlanWorld& x) { x.cable("Ethernet2", "web"); },
       "Ethernet1:10 Ethernet2:10",
       "Ethernet1:10 Ethernet2:10",
       "10",
       {{"VLAN 10 opened on interface Ethernet2" + sw}}},
      {"a static VLAN is opened, not added",
       [](VlanWorld& x) { x.cable("Ethernet1", "db"); },
       "Ethernet1:10,30 Ethernet2:10",
       "Ethernet1:10,30 Ethernet2:10",
       "10,30",
       {{"VLAN 30 opened on interface Ethernet1" + sw}}},
      {"the first leaves 10, the second keeps it",
       [](VlanWorld& x) { x.uncable("Ethernet1", "web"); },
       "Ethernet1:30 Ethernet2:10",
       "Ethernet1:30 Ethernet2:10",
       "10,30",
       {{"VLAN 10 pruned on interface Ethernet1" + sw}}},
      {"the last member leaves 10",
       [](VlanWorld& x) { x.uncable("Ethernet2", "web"); },
       "Ethernet1:30",
       "Ethernet1:30",
       "30",
       {{" VLAN 10 removed on" + sw, "VLAN 10 pruned on interface Ethernet2" + sw}}},
      {"vCenter's default trunk opens 1-4094",
       [](VlanWorld& x) { x.cable("Ethernet2", "all"); },
       "Ethernet1:30 Ethernet2:1-4094",
       "Ethernet1:30 Ethernet2:1-4094",
       "1-4094",
       {{" VLAN 1-29,31-4094 added on" + sw, "VLAN 1-4094 opened on interface Ethernet2" + sw}}},
      {"the range shrinks past 20",
       [](VlanWorld& x) { x.viConfig->allowedVlansIs("1-19,21-4094"); },
       "Ethernet1:30 Ethernet2:1-19,21-4094",
       "Ethernet1:30 Ethernet2:1-19,21-4094",
       "1-19,21-4094",
       {{" VLAN 20 removed on" + sw, "VLAN 20 pruned on interface Ethernet2" + sw}}},
      {"the trunk's access VLAN changes while it is a trunk",
       [](VlanWorld& x) { x.status->portGroup("all")->accessVlanIdIs("0"); },
       "Ethernet1:30 Ethernet2:1-19,21-4094",
       "Ethernet1:30 Ethernet2:1-19,21-4094",
       "1-19,21-4094",
       {}},
      {"access VLAN 0 carries nothing",
       [](VlanWorld& x) { x.status->portGroup("all")->trunkIs(false); },
       "Ethernet1:30",
       "Ethernet1:30",
       "30",
       {{" VLAN 1-19,21-29,31-4094 removed on" + sw, "VLAN 1-19,21-4094 pruned on interface Ethernet2" + sw}}},
      {"a run that changes nothing",
       [](VlanWorld& x) {
         // A marker text in place of the real list. The run makes and deletes no table entry, so
         // it does not publish the VLANs in use and the marker must survive.
         x.vlanIdSet->vlansIs("30 as left");
         x.sm->intfStatusSm("Ethernet1")->doUpdateAllowedVlans();
       },
       "Ethernet1:30",
       "Ethernet1:30",
       "",
       {}},
  };
  for (Step const& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(w);
    EXPECT_EQ(w.members(), s.members);
    EXPECT_EQ(w.allowedVlans(), s.allowed);
    // An empty inUse stands for the marker left by the last step, not for an empty list.
    EXPECT_EQ(w.vlanIdSet->vlans(), *s.inUse ? commaList(s.inUse) : std::string("30 as left"));
    EXPECT_EQ(w.messages(), s.messages);
  }
}

// Moves one interface from VLAN 10 to 20 while another holds both. No table entry is made or
// deleted, so the two interface messages come alone, opened before pruned, and the VLANs in use
// are not published again.
TEST(UpdateAllowedVlansTest, OpenedAndPrunedWithoutAnEntryMadeOrDeletedGiveTwoMessagesInOneRequest) {
  VlanWorld w;
  w.portGroup("a", "10");
  w.portGroup("b", "20");
  w.portGroup("c", "10");
  // Ethernet2 carries 10 and 20 for the whole test, which keeps both table entries alive when
  // Ethernet1 changes over.
  w.cable("Ethernet2", "a");
  w.cable("Ethernet2", "b");
  w.cable("Ethernet1", "c");
  w.start();
  w.messages();
  // Any publication of the VLANs in use would overwrite this marker.
  w.vlanIdSet->vlansIs("untouched");
  w.status->portGroup("c")->accessVlanIdIs("20");
  EXPECT_EQ(w.messages(),
            (Requests{{"VLAN 20 opened on interface Ethernet1" + sw, "VLAN 10 pruned on interface Ethernet1" + sw}}));
  EXPECT_EQ(w.vlanIdSet->vlans(), "untouched");
  EXPECT_EQ(w.members(), "Ethernet1:20 Ethernet2:10,20");
}

TEST(UpdateAllowedVlansTest, WithoutASoapThreadNothingIsHandedOver) {
  VlanWorld w;
  // Set before the start, so that the very first computation already runs without a thread. The
  // membership table must be filled all the same; only the messages are missing.
  w.soapThread = nullptr;
  w.portGroup("a", "10");
  w.cable("Ethernet1", "a");
  w.start();
  EXPECT_EQ(w.members(), "Ethernet1:10");
  EXPECT_TRUE(w.messages().empty());
}

// Feeds trunk texts with ids out of range or unreadable items through a start-up and checks both
// the published VLANs and the trace. Ids outside 1-4094 cost only themselves, so "1-10,5000" keeps
// 1-10, whereas "x" yields nothing and "10" leaves no trace.
TEST(UpdateAllowedVlansTest, PortGroupTextsAreReadClippedWithATraceNamingThePortGroup) {
  struct Case {
    char const* text;
    char const* allowed;
    char const* trace;  // "" for none
  };
  Case const cases[] = {
      {"0-4094", "Ethernet1:1-4094", "portGroup pg vlan text \"0-4094\": ids outside 1-4094 left out"},
      {"0", "", "portGroup pg vlan text \"0\": ids outside 1-4094 left out"},
      {"4095", "", "portGroup pg vlan text \"4095\": ids outside 1-4094 left out"},
      {"1-10,5000", "Ethernet1:1-10", "portGroup pg vlan text \"1-10,5000\": ids outside 1-4094 left out"},
      {"x", "", "portGroup pg vlan text \"x\" not read: invalid VLAN item \"x\" in \"x\""},
      {"10", "Ethernet1:10", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // A new world for each text, so neither VLANs nor watchers carry over from the case before.
    VlanWorld w;
    w.trunk("pg", c.text);
    w.cable("Ethernet1", "pg");
    Orb::TraceCapture traces;
    // Traces are switched on only around the start, which is when the port group's text is read,
    // and off again so that later cases and tests do not inherit the setting.
    Orb::traceSettingsIs("GuestWatch/6");
    w.start();
    Orb::traceSettingsIs("");
    EXPECT_EQ(w.allowedVlans(), c.allowed);
    std::vector<std::string> level6;
    for (auto const& r : traces.records())
      if (r.level == 6) level6.push_back(r.message.stringValue());
    // The whole list is compared, so a second trace at this level would fail as well as a missing
    // one.
    EXPECT_EQ(level6, *c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace GuestWatch::Vlan
