// Paths, typed look-ups and creation by type name in the state database.
#include <gtest/gtest.h>

#include <string>

#include "platform/ledger/Cell.h"
#include "platform/ledger/EntityManager.h"
#include "platform/ledger/LedgerTestModel.h"
#include "platform/orb/Exception.h"

namespace {

using Ledger::EntityManager;
using Orb::Ptr;

struct EntityManagerTest : ::testing::Test {
  EntityManager::Ptr em{new EntityManager};
};

TEST_F(EntityManagerTest, PathsThatDifferOnlyInSlashesNameOneEntity) {
  struct Case {
    char const* created;
    char const* fetched;
  };
  // Each entity is created under one spelling and asked for under the other, both by look-up and
  // by a second creation, which must return the same object and not replace it.
  for (Case c : {Case{"bridging/input/dynvlan/allowedvlan/", "bridging/input/dynvlan/allowedvlan"}, Case{"/x/a", "x/a"},
                 Case{"x/b", "/x/b/"}, Case{"y//c", "y/c"}}) {
    auto made = em->entityIs(c.created, "Orb::Dir");
    EXPECT_EQ(em->getEntity(c.fetched), made) << c.created << " vs " << c.fetched;
    EXPECT_EQ(em->entityIs(c.fetched, "Orb::Dir"), made) << c.fetched;
  }
  // A path of slashes alone holds no names and so means the root.
  EXPECT_EQ(em->getEntity("/"), em->root());
}

TEST_F(EntityManagerTest, TypedLookupIsEmptyForAnotherTypeOrAbsentPath) {
  // The directory "a" is created on the way, as the last check of this test relies on.
  auto box = em->entityIs<LedgerTest::Box>("a/box", "LedgerTest::Box");
  ASSERT_TRUE(box);
  EXPECT_EQ(em->getEntity<LedgerTest::Box>("a/box"), box);
  EXPECT_EQ(em->getEntity<LedgerTest::Box const>("a/box/"), box);
  EXPECT_FALSE(em->getEntity<LedgerTest::OtherBox>("a/box"));
  EXPECT_FALSE(em->getEntity<Orb::Dir const>("a/box"));
  // Here only the last name is missing, while in the next line the directory "b" is missing
  // already; both give empty and create nothing.
  EXPECT_FALSE(em->getEntity("a/nothing"));
  EXPECT_FALSE(em->getEntity("b/box"));
  EXPECT_FALSE(em->getEntity("a/box/inside"));  // a box is no directory
  EXPECT_TRUE(em->getEntity<Orb::Dir>("a"));
}

TEST_F(EntityManagerTest, CreationKeepsAnEntityOfTheTypeAndReplacesAnotherType) {
  auto box = em->entityIs<LedgerTest::Box>("s/box", "LedgerTest::Box");
  box->labelIs("kept");
  // The same pointer together with the kept label shows that the existing box was returned,
  // trailing slash or not.
  EXPECT_EQ(em->entityIs("s/box/", "LedgerTest::Box"), box);
  EXPECT_EQ(box->label(), "kept");
  EXPECT_EQ(box->parent(), em->getEntity("s").ptr());
  EXPECT_EQ(box->name(), "box");

  auto other = em->entityIs<LedgerTest::OtherBox>("s/box", "LedgerTest::OtherBox");
  ASSERT_TRUE(other);
  EXPECT_EQ(em->getEntity("s/box"), other);
  // `box` still keeps the replaced entity alive, but it no longer belongs to any directory.
  EXPECT_EQ(box->parent(), nullptr);
}

TEST_F(EntityManagerTest, CreationRefusesUnknownTypesThePathsThroughNonDirectoriesAndTheRoot) {
  em->entityIs("a/box", "LedgerTest::Box");
  struct Case {
    char const* path;
    char const* type;
    char const* message;
  };
  // The first message gives the full path, the second only the part up to the entity in the way:
  // "/a/box/x/y" stops at "a/box".
  for (Case c : {Case{"a/new", "No::Such", "No entity type \"No::Such\" for \"a/new\""},
                 Case{"/a/box/x/y", "Orb::Dir", "\"a/box\" is a LedgerTest::Box, not a directory"}}) {
    try {
      em->entityIs(c.path, c.type);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << c.path;
    } catch (Orb::TypeException const& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A refused creation leaves nothing at its path, and the box that blocked the other path is
  // untouched.
  EXPECT_FALSE(em->getEntity("a/new"));
  EXPECT_TRUE(em->getEntity<LedgerTest::Box>("a/box"));
  EXPECT_THROW(em->entityIs("//", "Orb::Dir"), Orb::RangeException);
}

TEST_F(EntityManagerTest, ReadyMadeEntityTakesThePlaceOfWhatStoodThere) {
  em->entityIs("p/q", "LedgerTest::Box");
  // The entity carries the name "q", the same as the last name of the path it is put under.
  Ptr<LedgerTest::Box> mine(new LedgerTest::Box("q"));
  em->entityPtrIs("/p/q/", mine);
  // Pointer equality shows that this very object stands there, not a copy and not the box created
  // first.
  EXPECT_EQ(em->getEntity("p/q"), mine);
  EXPECT_EQ(mine->parent(), em->getEntity("p").ptr());
}

TEST_F(EntityManagerTest, CellPathsAgreeWithTheCellPrefix) {
  EXPECT_EQ(Cell::cellPath(0), "cell/0");
  EXPECT_EQ(Cell::path("sys/net/status", 0), "cell/0/sys/net/status");
  // The prefix "cell/12", the joining slash and the path's own leading slash make
  // "cell/12//sys/net/status", which is reduced to single slashes.
  EXPECT_EQ(Cell::path("/sys/net/status", 12), "cell/12/sys/net/status");
  // Created through one way of building the path and fetched through the other, so both must lead
  // to the same entity.
  auto made = em->entityIs(Cell::path("sys/net/status", 0), "LedgerTest::Box");
  EXPECT_EQ(em->getEntity(Cell::cellPath(0).stringValue() + "/sys/net/status"), made);
}

}  // namespace
