// Publishing vShield segments as logical switches: fields mirrored, port groups bound and unbound, and no
// port group left holding the role of a switch that has gone.
#include "vxlan/LogicalSwitchSm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vxlan/VxlanTestSupport.h"

namespace {

using namespace GuestWatch;
using Strings = std::vector<std::string>;

constexpr char kLs[] = "virtualwire-1";

// One row: the changes made to a new segment, and the three values the published entry must hold
// afterwards.
struct FieldCase {
  char const* what;
  std::function<void(VmwareVI::VxlanSegment&)> change;
  char const* switchName;
  Orb::U32 vni;
  char const* transportZone;
};

TEST(LogicalSwitchSmTest, FieldsMirrorOnlySetValues) {
  std::vector<FieldCase> const cases = {
      {"nothing set", [](auto&) {}, "", 0, ""},
      {"all set",
       [](auto& s) {
         s.displayNameIs("web-tier");
         s.vniIs(5001);
         s.networkScopeIs("vdnscope-1");
       },
       "web-tier", 5001, "vdnscope-1"},
      {"set, then emptied",
       [](auto& s) {
         s.displayNameIs("web-tier");
         s.vniIs(5001);
         s.networkScopeIs("vdnscope-1");
         // Clearing the fields must leave the entry as it was, so this row expects the same values
         // as the one before it.
         s.displayNameIs("");
         s.vniIs(0);
         s.networkScopeIs("");
       },
       "web-tier", 5001, "vdnscope-1"},
      {"changed",
       [](auto& s) {
         // Only empty and zero are held back: a second set value replaces the first, so 5002 is
         // expected.
         s.vniIs(5001);
         s.vniIs(5002);
       },
       "", 5002, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    VxlanTest::Session s;
    // The segment is added before its fields change, so the values reach the entry through the
    // single-field handlers.
    c.change(*s.segment(kLs));
    auto const ls = s.status.logicalSwitch(kLs);
    ASSERT_TRUE(ls);
    EXPECT_EQ(ls->switchName(), Orb::String8(c.switchName));
    EXPECT_EQ(ls->vni(), Vxlan::VniOrNone(c.vni));
    EXPECT_EQ(ls->transportZone(), Orb::String8(c.transportZone));
  }
}

TEST(LogicalSwitchSmTest, SegmentsAlreadyInTheModelArePublishedWithTheMachine) {
  VxlanTest::Session s;
  s.segment(kLs)->vniIs(5001);
  // Dropping the parent machine withdraws the entry, while the segment and its VNI stay in the
  // model.
  s.sm->vxlanSegmentSmDel();
  EXPECT_FALSE(s.status.logicalSwitch(kLs));
  // No segment or field changes from here on, so the new machine can get 5001 only by reading what
  // the model already holds.
  s.sm->vxlanSegmentSmIs({s.vs, s.sm.ptr()});
  Orb::activityManager()->runUntilIdle();
  ASSERT_TRUE(s.status.logicalSwitch(kLs));
  EXPECT_EQ(s.status.logicalSwitch(kLs)->vni(), Vxlan::VniOrNone(5001));
}

TEST(LogicalSwitchSmTest, AFalseEntryIsNoPortGroupOfTheSegment) {
  VxlanTest::Session s;
  s.portGroup("pg-a", "dvs-1");
  auto const seg = s.segment(kLs);
  // The name is now listed, but with false: a handler that tested only for presence would bind
  // pg-a here.
  seg->dvsPortGroupIs("pg-a", false);
  EXPECT_FALSE(s.boundRole(kLs, "pg-a"));
  seg->dvsPortGroupIs("pg-a", true);
  EXPECT_TRUE(s.boundRole(kLs, "pg-a"));
  // Going from true to false must undo the binding just as deleting the name does, on both sides:
  // the switch loses its role and the port group gets a standard one.
  seg->dvsPortGroupIs("pg-a", false);
  EXPECT_FALSE(s.status.logicalSwitch(kLs)->role("pg-a"));
  EXPECT_EQ(s.roleKind("pg-a"), int(PortGroupRole::kStandardKind));
}

// Each way a logical switch goes: no switch stays published and no port group keeps one of its roles.
TEST(LogicalSwitchSmTest, ASwitchGoingLeavesNoOrphanedRole) {
  std::vector<std::pair<char const*, std::function<void(VxlanTest::Session&)>>> const cases = {
      {"segment removed", [](auto& s) { s.vs->vxlanSegmentDel(kLs); }},
      {"model replaced",
       [](auto& s) {
         // The new model has the same name but no segments, so nothing published from the old one
         // may remain.
         s.status.vsDel();
         s.status.vsIs("vs");
       }},
      {"model dropped", [](auto& s) { s.status.vsDel(); }},
  };
  for (auto const& [what, drop] : cases) {
    SCOPED_TRACE(what);
    VxlanTest::Session s;
    s.vtep("dvs-1");
    s.portGroup("pg-a", "dvs-1");
    s.portGroup("pg-b");
    // The three names stand at different stages when the switch goes: pg-a is bound with its VTEP,
    // pg-b has no switch reference yet, and pg-later has no port group at all.
    s.segment(kLs, {"pg-a", "pg-b", "pg-later"});
    ASSERT_TRUE(s.boundRole(kLs, "pg-a"));
    drop(s);
    EXPECT_EQ(s.status.logicalSwitchs(), 0u);
    EXPECT_EQ(s.orphans(), Strings{});
    EXPECT_EQ(s.roleKind("pg-a"), int(PortGroupRole::kStandardKind));
    // The VTEP's own port group never held a role of this switch, so the cleanup must leave its
    // role alone.
    EXPECT_EQ(s.roleKind("vmk-dvs-1"), int(PortGroupRole::kVtepKind));
    // A resolver that outlived the switch would react to this arrival and bind pg-later, so the
    // standard role shows that none did.
    s.portGroup("pg-later");
    EXPECT_EQ(s.roleKind("pg-later"), int(PortGroupRole::kStandardKind));
  }
}

// One synchronisation moves a name between segments; whichever segment sees it first, the new one keeps it.
TEST(LogicalSwitchSmTest, ANameMovedToAnotherSegmentKeepsTheNewSwitchsRole) {
  // In the added-first order both segments list pg-a for a moment, and the old switch's removal
  // then finds a role that is not its own. In the other order pg-a passes through a standard role
  // in between.
  for (bool addedFirst : {true, false}) {
    SCOPED_TRACE(addedFirst ? "added first" : "removed first");
    VxlanTest::Session s;
    s.portGroup("pg-a", "dvs-1");
    auto const from = s.segment("virtualwire-1", {"pg-a"});
    auto const to = s.segment("virtualwire-2");
    if (addedFirst) to->dvsPortGroupIs("pg-a", true);
    from->dvsPortGroupDel("pg-a");
    if (!addedFirst) to->dvsPortGroupIs("pg-a", true);
    EXPECT_TRUE(s.boundRole("virtualwire-2", "pg-a"));
    EXPECT_FALSE(s.status.logicalSwitch("virtualwire-1")->role("pg-a"));
    // Destroying the old switch runs its role cleanup once more, which must not reach a port group
    // that has moved away.
    s.vs->vxlanSegmentDel("virtualwire-1");
    EXPECT_TRUE(s.boundRole("virtualwire-2", "pg-a"));
  }
}

// A port group two segments list is bound by the one that bound it last; when that one lets it go, by
// whichever way, the other binds it again (its VTEP included) rather than leaving it a standard role.
TEST(LogicalSwitchSmTest, APortGroupListedByTwoSegmentsIsBoundByTheOneLeft) {
  std::vector<std::pair<char const*, std::function<void(VxlanTest::Session&, char const*)>>> const cases = {
      {"segment removed", [](auto& s, char const* seg) { s.vs->vxlanSegmentDel(seg); }},
      {"name removed", [](auto& s, char const* seg) { s.vs->vxlanSegment(seg)->dvsPortGroupDel("pg-a"); }},
      {"name held false", [](auto& s, char const* seg) { s.vs->vxlanSegment(seg)->dvsPortGroupIs("pg-a", false); }},
  };
  for (auto const& [what, letGo] : cases) {
    SCOPED_TRACE(what);
    VxlanTest::Session s;
    s.vtep("dvs-1");
    s.portGroup("pg-a", "dvs-1");
    s.segment("virtualwire-1", {"pg-a"});
    s.segment("virtualwire-2", {"pg-a"});
    ASSERT_TRUE(s.boundRole("virtualwire-2", "pg-a"));
    letGo(s, "virtualwire-2");
    auto const role = s.boundRole("virtualwire-1", "pg-a");
    ASSERT_TRUE(role);
    EXPECT_EQ(role->vtep(), s.status.vtep("dvs-1"));
    EXPECT_EQ(s.orphans(), Strings{});
    letGo(s, "virtualwire-1");
    EXPECT_EQ(s.roleKind("pg-a"), int(PortGroupRole::kStandardKind));
  }
}

// The inventory's record of a bound port group replaced under its key: its new status entry is bound again, with
// a role of its own and the VTEP of its switch once the switch reference comes.
TEST(LogicalSwitchSmTest, ABoundPortGroupMadeAgainIsBoundAgain) {
  for (char const* switchRef : {"dvs-1", ""}) {
    SCOPED_TRACE(*switchRef ? "with its switch" : "its switch later");
    VxlanTest::Session s;
    s.vtep("dvs-1");
    s.portGroup("pg-a", "dvs-1");
    s.segment(kLs, {"pg-a"});
    auto const before = s.boundRole(kLs, "pg-a");
    ASSERT_TRUE(before);
    s.vi.portGroupDel("pg-a");
    s.portGroup("pg-a", switchRef);
    if (!*switchRef) s.vi.portGroup("pg-a")->switchRefIs("dvs-1");
    auto const role = s.boundRole(kLs, "pg-a");
    ASSERT_TRUE(role);
    EXPECT_NE(role, before);
    EXPECT_EQ(role->portGroup(), s.status.portGroup("pg-a"));
    EXPECT_EQ(role->vtep(), s.status.vtep("dvs-1"));
    EXPECT_EQ(s.resolvers(kLs), 0u);
    EXPECT_EQ(s.orphans(), Strings{});
  }
}

TEST(LogicalSwitchSmTest, AnotherSegmentObjectUnderTheNameReplacesTheSwitch) {
  VxlanTest::Session s;
  s.portGroup("pg-a");
  s.segment(kLs, {"pg-a"})->vniIs(5001);
  Orb::Ptr<VmwareVI::VxlanSegment> const other(new VmwareVI::VxlanSegment(kLs));
  other->vniIs(5002);
  auto const replaced = s.sm->vxlanSegmentSm()->logicalSwitchSmIs(other, s.sm.ptr());
  EXPECT_EQ(replaced->inputs().vxlanSegment.value, other);
  EXPECT_EQ(s.logicalSwitchSm(kLs), replaced);
  EXPECT_EQ(s.status.logicalSwitch(kLs)->vni(), Vxlan::VniOrNone(5002));
  EXPECT_EQ(s.orphans(), Strings{});
  EXPECT_EQ(s.roleKind("pg-a"), int(PortGroupRole::kStandardKind));
}

TEST(LogicalSwitchSmTest, RepeatedNotificationsKeepTheMachineAndItsEntry) {
  VxlanTest::Session s;
  SessionTest::Traces traces;
  s.segment(kLs);
  auto const machine = s.logicalSwitchSm(kLs);
  auto const entry = s.status.logicalSwitch(kLs);
  // This repeats by hand the notification that the segment's arrival already caused.
  s.sm->vxlanSegmentSm()->handleVxlanSegment(kLs);
  EXPECT_EQ(s.logicalSwitchSm(kLs), machine);
  EXPECT_EQ(s.status.logicalSwitch(kLs), entry);
  auto const msgs = traces.messages();
  // The message is traced for each notification, hence 2, although the machine and its entry were
  // made once.
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "Add logical switchvirtualwire-1"), 2);
}

}  // namespace
