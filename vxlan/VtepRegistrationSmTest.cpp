// VTEP registration of a published port group: the VMkernel port group VXLAN makes ("vxw-vmknicPg-...")
// registers its switch's VTEP once it has a switch reference; any other name ends the machine.
#include "vxlan/VtepRegistrationSm.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vms/PortGroupSm.h"
#include "vms/PortGroupTestSupport.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;

constexpr char kKey[] = "dvportgroup-4";
constexpr char kVtepName[] = "vxw-vmknicPg-dvs-1-120";

struct Case {
  char const* what;
  // Already in the published entry when the port group's machine starts.
  char const* startName;
  char const* startSwitch;
  // Then the vCenter port group's changes, in order: {"pgName" | "switchRef", value}.
  std::vector<std::pair<char const*, char const*>> changes;
  char const* vtep;  // the switch reference registered; "" for none
  bool waiting;      // a registration machine is left
};

std::vector<Case> const kCases = {
    {"switchRef, then the VTEP name", "", "", {{"switchRef", "dvs-1"}, {"pgName", kVtepName}}, "dvs-1", false},
    {"the VTEP name, then switchRef", "", "", {{"pgName", kVtepName}, {"switchRef", "dvs-1"}}, "dvs-1", false},
    {"the VTEP name without switchRef", "", "", {{"pgName", kVtepName}}, "", true},
    {"nothing yet", "", "", {}, "", true},
    {"another name, then switchRef", "", "", {{"pgName", "dv-web"}, {"switchRef", "dvs-1"}}, "", false},
    {"the prefix inside the name", "", "", {{"pgName", "dv-vxw-vmknicPg-1"}, {"switchRef", "dvs-1"}}, "", false},
    {"the prefix in other letter case", "", "", {{"pgName", "VXW-VMKNICPG-dvs-1"}, {"switchRef", "dvs-1"}}, "", false},
    {"after registration, name and switchRef change",
     "",
     "",
     {{"pgName", kVtepName}, {"switchRef", "dvs-1"}, {"pgName", ""}, {"switchRef", "dvs-2"}, {"pgName", kVtepName}},
     "dvs-1",
     false},
    // An entry shared with a port group of another collection may carry its fields already.
    {"another name already there, then switchRef", "VM Network", "", {{"switchRef", "dvs-1"}}, "", false},
    {"the VTEP name and switchRef already there", kVtepName, "dvs-1", {}, "dvs-1", false},
    {"the VTEP name already there, then switchRef", kVtepName, "", {{"switchRef", "dvs-1"}}, "dvs-1", false},
};

TEST(VtepRegistrationSmTest, RegistersOnlyAVtepNameWithASwitchReference) {
  for (auto const& c : kCases) {
    SCOPED_TRACE(c.what);
    PortGroupTest::Session s;
    auto const entry = s.status.portGroupIs(kKey);
    entry->pgNameIs(c.startName);
    entry->switchRefIs(c.startSwitch);
    auto const pg = s.vi.portGroupIs(kKey);
    auto const machine = s.sm->portGroupCollectionSm()->portGroupSm(kKey);
    ASSERT_TRUE(machine);
    for (auto const& [field, value] : c.changes)
      std::string(field) == "pgName" ? pg->pgNameIs(value) : pg->switchRefIs(value);

    std::vector<std::string> vteps;
    for (auto it = s.status.vtepIteratorConst(); it; ++it) vteps.push_back(it.key().stringValue());
    EXPECT_EQ(vteps, *c.vtep ? std::vector<std::string>{c.vtep} : std::vector<std::string>{});
    EXPECT_EQ(s.roleKind(kKey), int(*c.vtep ? PortGroupRole::kVtepKind : PortGroupRole::kStandardKind));
    if (*c.vtep) {
      EXPECT_EQ(entry->role(), s.status.vtep(c.vtep));
    }
    EXPECT_EQ(bool(machine->vtepSm()), c.waiting);
  }
}

TEST(VtepRegistrationSmTest, KeptOnTheSameEntryAndStatusElseReplaced) {
  PortGroupTest::Session s;
  s.vi.portGroupIs(kKey);
  auto const machine = s.sm->portGroupCollectionSm()->portGroupSm(kKey);
  auto const waiting = machine->vtepSm();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->inputs().parent, machine.ptr());
  EXPECT_EQ(waiting->name(), Orb::Name(kKey));
  EXPECT_TRUE(waiting->initialized());
  EXPECT_TRUE(waiting->hasNotificationActive());
  EXPECT_EQ(machine->vtepSmIs(machine->portGroup(), s.inputs.status), waiting);

  auto const other = s.status.portGroupIs("other");
  auto const replaced = machine->vtepSmIs(other, s.inputs.status);
  EXPECT_NE(replaced, waiting);
  EXPECT_EQ(replaced->inputs().portGroup, other);
  EXPECT_EQ(machine->vtepSmDel(), replaced);
  EXPECT_FALSE(replaced->hasNotificationActive());
  EXPECT_FALSE(machine->vtepSmDel());
}

// A machine whose entry is gone with its registration machine still waiting: nothing is touched.
TEST(VtepRegistrationSmTest, DestroyingAWaitingMachineChangesNothingInTheStatus) {
  PortGroupTest::Session s;
  auto const pg = s.vi.portGroupIs(kKey);
  pg->switchRefIs("dvs-1");
  auto const machine = s.sm->portGroupCollectionSm()->portGroupSm(kKey);
  auto const waiting = machine->vtepSm();
  ASSERT_TRUE(waiting);
  machine->vtepSmDel();
  auto const entry = s.status.portGroup(kKey);
  entry->pgNameIs(kVtepName);  // a removed machine hears nothing
  EXPECT_FALSE(s.status.vtep("dvs-1"));
  EXPECT_EQ(s.roleKind(kKey), int(PortGroupRole::kStandardKind));
}

}  // namespace
