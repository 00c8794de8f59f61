// Mirroring one vCenter port group into the published status: fields written per attribute, the trigger,
// the re-binding order, makePg, and what destruction deletes, also for an entry several port groups share.
#include "vms/PortGroupSm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vms/PortGroupTestSupport.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;
using Strings = std::vector<std::string>;
using PortGroupTest::Writes;

// Each test runs in a fresh fixture, so what one test publishes or leaves armed does not reach the
// next.
struct PortGroupSmTest : ::testing::Test, PortGroupTest::Session {
  // Overwrites the published fields, so that every write of the next handler shows as a change.
  void scribble(GuestWatch::PortGroup& pg, VmwareVI::PortGroup const& from) {
    // The text appears in no table row, so a handler that writes any real value changes the field
    // and Writes records it.
    pg.pgNameIs("scribbled");
    pg.switchRefIs("scribbled");
    pg.accessVlanIdIs("scribbled");
    // A flag has no spare value to scribble with, so it takes the opposite of what the handler is
    // about to write: with a coming trunk of true the entry is set to false, and the write of true
    // shows.
    pg.trunkIs(!from.trunk());
    pg.trunkAllowedVlansIs("scribbled");
  }
  void expectMirrored(VmwareVI::PortGroup const& from, GuestWatch::PortGroup const& to) {
    EXPECT_EQ(to.pgName(), from.pgName());
    EXPECT_EQ(to.switchRef(), from.switchRef());
    EXPECT_EQ(to.accessVlanId(), from.accessVlanId());
    EXPECT_EQ(to.trunk(), from.trunk());
    EXPECT_EQ(to.trunkAllowedVlans(), from.trunkAllowedVlans());
    // No handler of PortGroupSm writes vlanId, so it stays 0 whatever the vCenter port group
    // holds.
    EXPECT_EQ(to.vlanId(), 0);
  }
};

// One change to a vCenter port group, with the exact list of published fields it must write, in
// order, and whether it must arm the trigger.
struct MirrorCase {
  char const* what;
  std::function<void(VmwareVI::PortGroup&)> change;
  Strings written;
  bool trigger;
};

TEST_F(PortGroupSmTest, EachAttributeWritesItsFieldsInOrder) {
  // The rows run in order on one port group and build on each other: the last row can only go back
  // to false because an earlier one set the trunk to true, and the emptied name needs the "web" of
  // the first. The rows for vlanId, sVlanId, eVlanId and active change attributes that PortGroupSm
  // has no handler for, hence the empty lists.
  std::vector<MirrorCase> const cases = {
      {"pgName", [](auto& pg) { pg.pgNameIs("web"); }, {"pgName"}, true},
      {"accessVlanId",
       [](auto& pg) { pg.accessVlanIdIs("100"); },
       {"accessVlanId", "trunk", "trunkAllowedVlans"},
       true},
      {"trunkAllowedVlans",
       [](auto& pg) { pg.trunkAllowedVlansIs("1-10"); },
       {"accessVlanId", "trunk", "trunkAllowedVlans"},
       true},
      {"trunk", [](auto& pg) { pg.trunkIs(true); }, {"trunk"}, false},
      {"switchRef", [](auto& pg) { pg.switchRefIs("dvs-1"); }, {"switchRef"}, true},
      {"vlanId", [](auto& pg) { pg.vlanIdIs(7); }, {}, false},
      {"sVlanId", [](auto& pg) { pg.sVlanIdIs(7); }, {}, false},
      {"eVlanId", [](auto& pg) { pg.eVlanIdIs(7); }, {}, false},
      {"active", [](auto& pg) { pg.activeIs(false); }, {}, false},
      {"pgName emptied", [](auto& pg) { pg.pgNameIs(""); }, {"pgName"}, true},
      {"trunk back to false", [](auto& pg) { pg.trunkIs(false); }, {"trunk"}, false},
  };
  // Creating the port group starts its machine, which publishes the entry under the same name
  // before any attribute is set.
  auto const vmware = vi.portGroupIs("dvportgroup-1");
  auto const pg = status.portGroup("dvportgroup-1");
  ASSERT_TRUE(pg);
  auto const writes = Orb::make<Writes>(pg);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // The change comes first: a trunk change must find the published trunk different.
    Ptr<VmwareVI::PortGroup> const next(new VmwareVI::PortGroup("next"));
    // Most rows leave the trunk alone, yet handleVlan writes it too. Carrying the present value
    // over makes `next` show the trunk as it will be after the change: in the accessVlanId row it
    // is false, so the entry is scribbled to true and the handler's write of false is seen.
    next->trunkIs(vmware->trunk());
    c.change(*next);
    scribble(*pg, *next);
    // Asking also disarms, so a trigger from the row before cannot count for this one.
    triggered();
    // The recorder has just seen the scribbling itself; only the handler's writes may remain.
    writes->seen.clear();
    c.change(*vmware);
    EXPECT_EQ(writes->seen, c.written);
    EXPECT_EQ(triggered(), c.trigger);
  }
}

TEST_F(PortGroupSmTest, NothingIsCopiedAtCreation) {
  auto const host = vi.esxHostIs("host-1");
  // Set before the machine sees the port group: the machine starts with it all the same.
  Ptr<VmwareVI::PortGroup> const ready(new VmwareVI::PortGroup("key-vim.host.PortGroup-VM Network"));
  ready->pgNameIs("VM Network");
  ready->accessVlanIdIs("10");
  ready->switchRefIs("key-vim.host.VirtualSwitch-vSwitch0");
  // The port group enters the host already filled in, so no attribute changes after the machine
  // has started and no handler copies the fields.
  host->portGroupIs(ready->name(), ready);
  auto const pg = status.portGroup(ready->name());
  ASSERT_TRUE(pg);
  EXPECT_EQ(pg->pgName(), Orb::String8());
  EXPECT_EQ(pg->accessVlanId(), Orb::String8());
  // The role does not wait for a change: handleInitialized goes through makePg, which gives a new
  // entry its standard role.
  EXPECT_EQ(roleKind(ready->name()), int(PortGroupRole::kStandardKind));
  ready->trunkIs(true);  // a trunk change fills the trunk only
  EXPECT_TRUE(pg->trunk());
  EXPECT_EQ(pg->accessVlanId(), Orb::String8());
}

TEST_F(PortGroupSmTest, RebindingReplaysVlanModeNameSwitchInThisOrder) {
  vi.portGroupIs("dvportgroup-1");
  auto const machine = sm->portGroupCollectionSm()->portGroupSm("dvportgroup-1");
  ASSERT_TRUE(machine);
  // A second object with the same name: the machine's key and its status entry stay the same while
  // every value comes from the new object.
  Ptr<VmwareVI::PortGroup> const other(new VmwareVI::PortGroup("dvportgroup-1"));
  other->pgNameIs("db");
  other->accessVlanIdIs("200");
  other->trunkIs(true);
  other->switchRefIs("dvs-2");
  // Collecting starts only now, which keeps the messages of the machine's creation out of the
  // comparison.
  SessionTest::Traces traces;
  machine->inputIs<&PortGroupSmInputs::viPortGroup>(other);
  Strings handlers;
  for (auto const& m : traces.messages())
    if (m.starts_with("void GuestWatch::PortGroupSm::")) handlers.push_back(m);
  // The order is that of the attributes in the Orb::Watch list of PortGroupSm. handleMode() is the
  // text that handleTrunk() traces.
  EXPECT_EQ(
      handlers,
      (Strings{"void GuestWatch::PortGroupSm::handleVlan()", "void GuestWatch::PortGroupSm::handleMode()",
               "void GuestWatch::PortGroupSm::handlePgName()", "void GuestWatch::PortGroupSm::handleSwitchRef()"}));
  expectMirrored(*other, *status.portGroup("dvportgroup-1"));
  traces.clear();
  machine->inputIs<&PortGroupSmInputs::viPortGroup>(other);  // the same one: nothing
  EXPECT_TRUE(traces.recent().empty());
}

TEST_F(PortGroupSmTest, MakePgGivesAStandardRoleOnlyToAnEntryWithout) {
  auto const fresh = makePg(inputs.status, "pg-new");
  ASSERT_TRUE(fresh->role());
  EXPECT_EQ(fresh->role()->kind(), PortGroupRole::kStandardKind);
  EXPECT_EQ(fresh->role()->name(), Orb::Name("pg-new"));
  // The second call finds the entry and its role and returns the same object.
  EXPECT_EQ(makePg(inputs.status, "pg-new"), fresh);

  auto const held = status.portGroupIs("pg-vtep");
  held->pgNameIs("kept");
  // The role is set by hand, without a registration machine, so that only makePg could replace it.
  auto const vtep = status.vtepIs("dvs-1", held);
  held->roleIs(vtep);
  EXPECT_EQ(makePg(inputs.status, "pg-vtep"), held);
  EXPECT_EQ(held->role(), vtep);
  EXPECT_EQ(held->pgName(), Orb::String8("kept"));
}

// `switchRef` is what the status entry holds when the port group goes, and `vtepGoes` tells
// whether the VTEP "dvs-1" must be gone afterwards.
struct DestroyCase {
  char const* what;
  bool vtepRole;
  char const* switchRef;
  bool vtepGoes;
};

TEST_F(PortGroupSmTest, DestructionDeletesTheEntryAndAVtepWithASwitchReference) {
  std::vector<DestroyCase> const cases = {
      {"VTEP role with switchRef", true, "dvs-1", true},
      // The VTEP goes under the name it was registered with, whatever the switch reference now.
      {"VTEP role, switchRef cleared since", true, "", true},
      {"standard role with switchRef", false, "dvs-1", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const vmware = vi.portGroupIs("dvportgroup-4");
    auto const pg = status.portGroup("dvportgroup-4");
    ASSERT_TRUE(pg);
    // The VTEP is registered in every row, also where the entry keeps its standard role. There it
    // must survive, since doDestroy only deletes a VTEP that is the entry's own role.
    auto const vtep = status.vtepIs("dvs-1", pg);
    if (c.vtepRole) pg->roleIs(vtep);
    // Written straight to the status entry, so no handler of the machine runs and the role stays
    // as set.
    pg->switchRefIs(c.switchRef);  // as the port group last had it
    vi.portGroupDel("dvportgroup-4");
    EXPECT_FALSE(status.portGroup("dvportgroup-4"));
    EXPECT_EQ(!status.vtep("dvs-1"), c.vtepGoes);
    // No row may start with the VTEP of the one before.
    status.vtepDel("dvs-1");
  }
}

// The VTEP stays under the switch reference it was registered with: that one goes, and no other.
TEST_F(PortGroupSmTest, AVtepPortGroupGoingAfterASwitchRefChangeDeletesItsOwnVtep) {
  auto const vmware = vi.portGroupIs("dvportgroup-4");
  vmware->pgNameIs("vxw-vmknicPg-dvs-1");
  vmware->switchRefIs("dvs-1");
  ASSERT_EQ(roleKind("dvportgroup-4"), int(PortGroupRole::kVtepKind));
  // A second VTEP waits under the reference the port group is about to change to. doDestroy
  // deletes by the name of the role, "dvs-1"; going by the entry's current reference would take
  // "dvs-2" instead.
  auto const otherPg = status.portGroupIs("vmk-dvs-2");
  auto const other = status.vtepIs("dvs-2", otherPg);
  vmware->switchRefIs("dvs-2");
  vi.portGroupDel("dvportgroup-4");
  EXPECT_FALSE(status.vtep("dvs-1"));
  EXPECT_EQ(status.vtep("dvs-2"), other);
}

TEST_F(PortGroupSmTest, ASecondDoDestroyLeavesTheStatusAlone) {
  vi.portGroupIs("dvportgroup-1");
  auto const machine = sm->portGroupCollectionSm()->portGroupSm("dvportgroup-1");
  machine->doDestroy();
  EXPECT_FALSE(status.portGroup("dvportgroup-1"));
  EXPECT_FALSE(machine->portGroup());
  // This entry is not counted in PortGroupMirrors, and lastRemoved answers true for a name it does
  // not know. Only the early return on an empty portGroup_ keeps the second doDestroy from
  // deleting it.
  auto const later = makePg(inputs.status, "dvportgroup-1");
  machine->doDestroy();
  EXPECT_EQ(status.portGroup("dvportgroup-1"), later);
}

// Standard port groups of one name share one key on every host, and so one published entry.
TEST_F(PortGroupSmTest, ASharedEntryGoesWithItsLastMirror) {
  char const kKey[] = "key-vim.host.PortGroup-VM Network";
  std::vector<VmwareVI::PortGroup::Ptr> mirrors;
  // Two hosts with one key make two machines on one entry, so its mirror count is 2.
  for (char const* h : {"host-1", "host-2"}) {
    auto const pg = vi.esxHostIs(h)->portGroupIs(kKey);
    pg->pgNameIs("VM Network");
    pg->accessVlanIdIs("10");
    mirrors.push_back(pg);
  }
  auto const shared = status.portGroup(kKey);
  ASSERT_TRUE(shared);

  // The count falls from 2 to 1, lastRemoved answers false and the entry stays.
  vi.esxHostDel("host-1");
  ASSERT_EQ(status.portGroup(kKey), shared);
  mirrors[1]->accessVlanIdIs("20");  // still written by the other host
  EXPECT_EQ(shared->accessVlanId(), Orb::String8("20"));

  vi.esxHostDel("host-2");
  EXPECT_FALSE(status.portGroup(kKey));

  auto const again = vi.esxHostIs("host-1")->portGroupIs(kKey);
  ASSERT_TRUE(status.portGroup(kKey));
  // `shared` still holds the old entry, so its address cannot be reused and the comparison proves
  // that a new one was made.
  EXPECT_NE(status.portGroup(kKey), shared);
  EXPECT_EQ(roleKind(kKey), int(PortGroupRole::kStandardKind));
}

TEST_F(PortGroupSmTest, ASharedVtepEntryKeepsItsVtepUntilTheLastMirrorGoes) {
  char const kKey[] = "dvportgroup-4";
  for (char const* h : {"host-1", "host-2"}) vi.esxHostIs(h)->portGroupIs(kKey);
  auto const vmware = vi.esxHost("host-1")->portGroup(kKey);
  // Reference first and name second, the reverse of the switch reference test above; the entry
  // must get its VTEP role either way.
  vmware->switchRefIs("dvs-1");
  vmware->pgNameIs("vxw-vmknicPg-dvs-1-120");
  ASSERT_EQ(roleKind(kKey), int(PortGroupRole::kVtepKind));
  // The host whose port group brought the VTEP about goes first: the count decides, not who wrote
  // the fields.
  vi.esxHostDel("host-1");
  EXPECT_TRUE(status.vtep("dvs-1"));
  vi.esxHostDel("host-2");
  EXPECT_FALSE(status.vtep("dvs-1"));
  EXPECT_FALSE(status.portGroup(kKey));
}

}  // namespace
