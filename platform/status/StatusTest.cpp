// The published status family as the agent writes it and the CLI reads it.
#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/TypeRegistry.h"
#include "platform/status/Status.h"

namespace {

using GuestWatch::PortGroupRole;
using Orb::Ptr;

// Each instance is a plain function, so the case table can store its address.
template <class T>
bool isA(Ptr<Orb::Entity> const& e) {
  return bool(Orb::ptrCast<T>(e));
}

// Each object is made through the registry, so a type whose registration has not run gives an
// empty pointer here.
TEST(StatusTest, TypesWithoutInputsAreMadeByTheirNames) {
  struct Case {
    char const* typeName;
    bool (*isType)(Ptr<Orb::Entity> const&);
  };
  Case const cases[] = {
      {"GuestWatch::Status", isA<GuestWatch::Status>},
      {"GuestWatch::IntfStatus", isA<GuestWatch::IntfStatus>},
      {"GuestWatch::PortGroup", isA<GuestWatch::PortGroup>},
      {"GuestWatch::StandardRole", isA<GuestWatch::StandardRole>},
      {"GuestWatch::LogicalSwitch", isA<GuestWatch::LogicalSwitch>},
      {"GuestWatch::VtepHostNic", isA<GuestWatch::VtepHostNic>},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.typeName);
    auto e = Orb::newEntity(c.typeName, "slice1");
    // The lines below dereference e, so a null one must end the test; this also skips the
    // remaining cases.
    ASSERT_TRUE(e);
    EXPECT_TRUE(c.isType(e));
    // The name a type reports must match the one it is registered under; the characters are
    // compared, not the pointers.
    EXPECT_STREQ(e->orbTypeName(), c.typeName);
  }
}

// Members are initialized in the order declared, so status must stay ahead of the port groups made
// from it. Each test gets a new fixture.
struct StatusFixture : ::testing::Test {
  GuestWatch::Status::Ptr status{new GuestWatch::Status("slice1")};
  GuestWatch::PortGroup::Ptr pgA = status->portGroupIs("dvportgroup-1");
  GuestWatch::PortGroup::Ptr pgB = status->portGroupIs("dvportgroup-2");
};

TEST_F(StatusFixture, FindOrCreateKeepsTheFirstEntryAndItsInputs) {
  auto vtep = status->vtepIs("dvs-7", pgA);
  // The key already exists, so pgB is ignored and the VTEP made with pgA comes back.
  EXPECT_EQ(status->vtepIs("dvs-7", pgB), vtep);
  EXPECT_EQ(vtep->portGroup(), pgA);

  auto intf = status->intfStatusIs("Ethernet1");
  auto segment = intf->portGroupSegmentIs("dvportgroup-1", pgA);
  EXPECT_EQ(intf->portGroupSegmentIs("dvportgroup-1", pgB), segment);
  EXPECT_EQ(segment->portGroup(), pgA);

  Lan::EthAddr const mac(Lan::EthAddr::Bytes{0x00, 0x50, 0x56, 0xaa, 0xbb, 0xcc});
  auto entry = segment->vmEntryIs(mac, "vm-one");
  entry->poweredOnIs(true);
  // For a VM entry the second call does overwrite the name, while the entry itself and its
  // powered-on flag stay.
  auto again = segment->vmEntryIs(mac, "vm-renamed");
  EXPECT_EQ(again, entry);
  EXPECT_EQ(again->vmName(), "vm-renamed");
  EXPECT_TRUE(again->poweredOn());
}

// A segment made before its port group was published takes the one a later placement finds, and keeps it.
TEST_F(StatusFixture, ASegmentWithoutPortGroupTakesTheFirstOneGiven) {
  auto intf = status->intfStatusIs("Ethernet1");
  auto segment = intf->portGroupSegmentIs("dvportgroup-1", GuestWatch::PortGroup::PtrConst());
  EXPECT_EQ(segment->portGroup(), nullptr);
  // The same segment goes from no port group to pgA; the call with pgB below then changes nothing.
  EXPECT_EQ(intf->portGroupSegmentIs("dvportgroup-1", pgA), segment);
  EXPECT_EQ(segment->portGroup(), pgA);
  intf->portGroupSegmentIs("dvportgroup-1", pgB);
  EXPECT_EQ(segment->portGroup(), pgA);
}

// Deletes every entry at the iterator while walking, as the sweeps do.
template <class Iterator, class Del>
std::vector<std::string> walkDeleting(Iterator it, Del del) {
  std::vector<std::string> walked;
  for (; it; ++it) {
    // The key is copied out before del runs, as the entry may be gone afterwards.
    walked.push_back(it.key().stringValue());
    del(it);
  }
  return walked;
}

// Keys are expected in ascending order. If ++ skipped an entry after a deletion, the walk would
// give a, c instead of a, b, c.
TEST_F(StatusFixture, DeletingAtTheIteratorReachesTheNextEntry) {
  std::vector<std::string> const keys{"a", "b", "c"};
  for (auto const& k : keys) {
    status->intfStatusIs(k);
    status->logicalSwitchIs(k);
    status->vtepIs(k, pgA);
  }
  using Walk = std::vector<std::string>;
  EXPECT_EQ(walkDeleting(status->intfStatusIterator(), [&](auto& it) { status->intfStatusDel(it); }), keys);
  EXPECT_EQ(walkDeleting(status->logicalSwitchIterator(), [&](auto& it) { status->logicalSwitchDel(it); }), keys);
  EXPECT_EQ(walkDeleting(status->vtepIterator(), [&](auto& it) { status->vtepDel(it); }), keys);
  // These two keys come from the fixture; the loop above adds no port group.
  EXPECT_EQ(walkDeleting(status->portGroupIterator(), [&](auto& it) { status->portGroupDel(it); }),
            (Walk{"dvportgroup-1", "dvportgroup-2"}));
  EXPECT_EQ(status->intfStatusCount() + status->logicalSwitchs() + status->vteps() + status->portGroups(), 0u);
}

TEST_F(StatusFixture, LogicalSwitchDelTakesItsRolesWithIt) {
  auto role = status->logicalSwitchIs("virtualwire-3")->roleIs("dvportgroup-1", pgA);
  pgA->roleIs(role);  // a role is also held by its port group
  ASSERT_TRUE(GuestWatch::holdingSwitch(*role));
  EXPECT_EQ(GuestWatch::holdingSwitch(*role)->name(), "virtualwire-3");
  // The count is compared as a difference, because the total also includes the test's own pointer
  // and the one pgA holds.
  auto const heldBefore = role->references();

  status->logicalSwitchDel("virtualwire-3");
  // The role outlives its switch through those other pointers, but its parent link must be
  // cleared.
  EXPECT_FALSE(GuestWatch::holdingSwitch(*role));
  EXPECT_EQ(role->references(), heldBefore - 1);  // the switch let it go
  EXPECT_FALSE(status->logicalSwitch("virtualwire-3"));
}

// A VTEP or logical-switch role holds its port group, which holds it as its role; every way a port group
// leaves the status must break that cycle, or both leak.
TEST(StatusTest, PortGroupLeavingTheStatusLetsARoleThatHoldsItGo) {
  using GuestWatch::Status;
  // The remover takes the pointer by reference so that the last case can null the test's own
  // pointer and make the status destructor do the releasing.
  struct Case {
    char const* how;
    std::function<void(Status::Ptr&)> remove;
  };
  Case const cases[] = {
      {"by key",
       [](Status::Ptr& s) {
         for (char const* k : {"vtep-pg", "bound-pg", "std-pg"}) s->portGroupDel(k);
       }},
      {"at the iterator",
       [](Status::Ptr& s) {
         for (auto it = s->portGroupIterator(); it; ++it) s->portGroupDel(it);
       }},
      {"all at once", [](Status::Ptr& s) { s->portGroupDelAll(); }},
      {"with the status", [](Status::Ptr& s) { s = nullptr; }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case empties or destroys its status, so each starts with a new one.
    Status::Ptr status(new Status("slice1"));
    auto vtepPg = status->portGroupIs("vtep-pg");
    // Closes the first cycle: the VTEP is made holding vtepPg, and vtepPg now holds the VTEP as
    // its role.
    vtepPg->roleIs(status->vtepIs("dvs-7", vtepPg));
    auto boundPg = status->portGroupIs("bound-pg");
    // Closes the second cycle through a role that the logical switch owns too.
    boundPg->roleIs(status->logicalSwitchIs("virtualwire-3")->roleIs("bound-pg", boundPg));
    auto stdPg = status->portGroupIs("std-pg");
    stdPg->roleIs(GuestWatch::standardRoleFactory("std-pg"));

    // The local pointers keep all three port groups alive, so their roles can still be read after
    // the removal.
    c.remove(status);
    EXPECT_FALSE(vtepPg->role());
    EXPECT_FALSE(boundPg->role());
    EXPECT_TRUE(stdPg->role());  // holds nothing: kept
  }
}

TEST_F(StatusFixture, VtepDelTakesItsHostNics) {
  auto vtep = status->vtepIs("dvs-7", pgA);
  auto nic = vtep->vtepHostNicIs("host-12");
  nic->ipAddrIs(*Lan::IpAddrWithMask::parse("10.0.0.5/24"));
  // The test's own pointer goes first; otherwise it would keep the VTEP, and the VTEP's reference
  // to the nic, alive past the deletion.
  vtep = nullptr;
  auto const heldBefore = nic->references();
  EXPECT_TRUE(status->vtepDel("dvs-7"));
  EXPECT_EQ(nic->references(), heldBefore - 1);
  EXPECT_EQ(nic->parent(), nullptr);
  EXPECT_FALSE(status->vtepDel("dvs-7"));  // absent: harmless
}

TEST_F(StatusFixture, VmEntryLeadsToTheSegmentThatHoldsIt) {
  auto segment = status->intfStatusIs("Ethernet1")->portGroupSegmentIs("dvportgroup-2", pgB);
  Lan::EthAddr const mac(Lan::EthAddr::Bytes{0x00, 0x50, 0x56, 0x00, 0x00, 0x01});
  auto entry = segment->vmEntryIs(mac, "vm");
  // The lookup follows the entry's parent, so it needs no key and no search.
  ASSERT_TRUE(GuestWatch::holdingSegment(*entry));
  EXPECT_EQ(GuestWatch::holdingSegment(*entry)->portGroup(), pgB);
  segment->vmEntryDel(mac);
  // The local pointer keeps the removed entry alive, now with no segment as its parent.
  EXPECT_FALSE(GuestWatch::holdingSegment(*entry));
}

TEST_F(StatusFixture, RolesReportTheirKind) {
  PortGroupRole::Ptr standard = GuestWatch::standardRoleFactory("dvportgroup-1");
  EXPECT_EQ(standard->name(), "dvportgroup-1");
  // Plain numbers are used here instead of the constants, so renumbering the constants makes this
  // test fail.
  EXPECT_NE(standard->kind(), 1u);
  EXPECT_NE(standard->kind(), 2u);

  // Held as the base type, so kind() has to find the subclass at run time.
  PortGroupRole::Ptr vtep = status->vtepIs("dvs-7", pgA);
  PortGroupRole::Ptr bound = status->logicalSwitchIs("virtualwire-3")->roleIs("dvportgroup-2", pgB);
  EXPECT_EQ(vtep->kind(), 1u);
  EXPECT_EQ(bound->kind(), 2u);
  EXPECT_TRUE(Orb::ptrCast<GuestWatch::LogicalSwitchRole>(bound));

  Orb::JsonOwner const dumped(Orb::dumpJson(*vtep));
  // json_object_get lends its result, so dumped must outlive this use. A missing "kind" reads as 0
  // and fails the comparison too.
  EXPECT_EQ(json_integer_value(json_object_get(dumped.get(), "kind")), 1);
}

// The numbers are pinned because a changed enumerator would still compile.
TEST(StatusTest, FaultToleranceNumbersAreThoseTheWriterCopies) {
  EXPECT_EQ(static_cast<int>(GuestWatch::FTStatus::primary), 1);
  EXPECT_EQ(static_cast<int>(GuestWatch::FTStatus::secondary), 2);
}

TEST(StatusTest, TheVshieldModelFoundIsTheOneTheStatusPublishesNow) {
  GuestWatch::Status::Ptr status(new GuestWatch::Status("slice1"));
  EXPECT_FALSE(GuestWatch::publishedVs(*status));
  status->vsIs("vs");
  // Deleting and making the model again means the lookup has to read the status at the time of the
  // call, not remember the first model.
  status->vsDel();
  VmwareVI::VS::Ptr const now = status->vsIs("vs");
  EXPECT_EQ(GuestWatch::publishedVs(*status), now);
  // A model is an entity but not a status, so the cast inside fails and the result is null.
  EXPECT_FALSE(GuestWatch::publishedVs(*now));
}

}  // namespace
