// Mount groups: served on the activity loop, with the mounts exactly as asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ledger/EntityManager.h"
#include "platform/ledger/LedgerTestModel.h"
#include "platform/ledger/MountGroup.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exception.h"
#include "platform/orb/TestLoop.h"

namespace {

using Ledger::EntityManager;
using Ledger::Mount;
using Ledger::MountStatus;
using Orb::Ptr;

// Stores each notification in place of acting on it, so the tests can count the calls and look at
// what was passed.
struct RecordingMounter : Ledger::Mounter {
  using Mounter::Mounter;
  struct Call {
    MountStatus status;
    EntityManager::Ptr entityManager;
  };
  std::vector<Call> calls;
  void doMountsComplete(MountStatus status, EntityManager::Ptr const& em) override {
    calls.push_back(Call{std::move(status), em});
  }
};

struct MountGroupTest : ::testing::Test {
  // Declared first, so it is built before the manager and the mounter and destroyed after them.
  Orb::TestLoop testLoop;

  // Asks for `mounts` in one group that the caller does not keep, and closes it.
  void mountAll(std::vector<Mount> const& mounts) {
    // This reference ends with the function, so until completion only the one held by the posted
    // step keeps the group.
    Ledger::MountGroup::Ptr group = em->getMountGroup(mounter);
    for (Mount const& m : mounts) group->doMount(m);
    group->doClose(false, "", 0.0);
  }

  EntityManager::Ptr em{new EntityManager};
  Ptr<RecordingMounter> mounter{new RecordingMounter("agent")};
};

TEST_F(MountGroupTest, CompletesOnTheLoopWithTheMountsExactlyAsGiven) {
  // The paths differ in their slashes on purpose of the checks below: entities are found under the
  // plain spelling, while the group must return the mounts exactly as written.
  std::vector<Mount> const mounts = {
      {"guestwatch/status/session", "Orb::Dir", "wi"},
      {"bridging/input/dynvlan/allowedvlan/", "Orb::Dir", "wi"},
      {"/x/box", "LedgerTest::Box", "r"},
  };
  mountAll(mounts);
  // Closing alone does nothing visible: no call, no entity and no listed group until the loop
  // runs.
  EXPECT_TRUE(mounter->calls.empty());
  EXPECT_FALSE(em->getEntity("guestwatch/status/session"));
  EXPECT_TRUE(em->mountGroups().empty());

  Orb::activityManager()->runUntilIdle();
  // An ASSERT, because calls[0] is read below and must exist.
  ASSERT_EQ(mounter->calls.size(), 1u);
  EXPECT_TRUE(mounter->calls[0].status.ok());
  EXPECT_EQ(mounter->calls[0].entityManager, em);
  EXPECT_TRUE(em->getEntity<Orb::Dir>("guestwatch/status/session"));
  EXPECT_TRUE(em->getEntity<Orb::Dir>("bridging/input/dynvlan/allowedvlan"));
  EXPECT_TRUE(em->getEntity<LedgerTest::Box>("x/box"));
  ASSERT_EQ(em->mountGroups().size(), 1u);
  // Compares path, type name and mode of each mount in order, so a normalized path would fail
  // here.
  EXPECT_EQ(em->mountGroups()[0]->mounts(), mounts);
  EXPECT_TRUE(em->mountGroups()[0]->completed());

  // A second run finds nothing left to do: the mounter is told once.
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(mounter->calls.size(), 1u);
  EXPECT_EQ(mounter->references(), 1u);  // the completed group holds the mounter no more
}

TEST_F(MountGroupTest, AnEntityOfTheMountedTypeIsKeptAnotherTypeReplaced) {
  auto kept = em->entityIs<LedgerTest::Box>("a/kept", "LedgerTest::Box");
  kept->labelIs("from before");
  // Holding the old entity keeps its address in use, so a new one cannot get the same address and
  // the later inequality is meaningful.
  auto replaced = em->entityIs("a/replaced", "LedgerTest::OtherBox");
  // The trailing slash in "a/kept/" must still lead to the existing box and not to a new one.
  mountAll({{"a/kept/", "LedgerTest::Box", "w"}, {"a/replaced", "LedgerTest::Box", "w"}});
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(em->getEntity("a/kept"), kept);
  EXPECT_EQ(kept->label(), "from before");
  EXPECT_NE(em->getEntity("a/replaced"), replaced);
  EXPECT_TRUE(em->getEntity<LedgerTest::Box>("a/replaced"));
}

TEST_F(MountGroupTest, FailedMountsAreReportedAndTheOthersServed) {
  // A box at "a/box" makes the mount of "a/box/inside" fail, because the path leads through
  // something that is no directory.
  em->entityIs("a/box", "LedgerTest::Box");
  // Has to exist before the loop runs, since the failures are logged during completion.
  Orb::LogRecorder log;
  // The two failing mounts come first, so the existence of "a/fine" proves that serving went on
  // after them.
  mountAll({{"a/unknown", "No::Such", "r"}, {"a/box/inside", "Orb::Dir", "r"}, {"a/fine", "Orb::Dir", "r"}});
  Orb::activityManager()->runUntilIdle();
  ASSERT_EQ(mounter->calls.size(), 1u);
  std::vector<Orb::String8> const failures = {"No entity type \"No::Such\" for \"a/unknown\"",
                                              "\"a/box\" is a LedgerTest::Box, not a directory"};
  // The failures stand in the order of the mounts, with the exception texts unchanged.
  EXPECT_EQ(mounter->calls[0].status.failures, failures);
  EXPECT_TRUE(em->getEntity<Orb::Dir>("a/fine"));
  // One record for each failure; the mount that was served logs nothing.
  ASSERT_EQ(log.records().size(), 2u);
  EXPECT_EQ(log.records()[0].name, "LEDGER_MOUNT_FAILED");
  EXPECT_EQ(log.records()[0].text, "Mount for agent failed: No entity type \"No::Such\" for \"a/unknown\"");
}

TEST_F(MountGroupTest, AClosedGroupTakesNoFurtherMountAndNoSecondClose) {
  Ledger::MountGroup::Ptr group = em->getMountGroup(mounter);
  group->doClose(false, "", 0.0);
  EXPECT_THROW(group->doMount({"a", "Orb::Dir", "r"}), Orb::OperationNotSupportedException);
  EXPECT_THROW(group->doClose(false, "", 0.0), Orb::OperationNotSupportedException);
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(mounter->calls.size(), 1u);
  // The refused mount was not added. A group closed without mounts still completes and tells its
  // mounter, as the count above shows.
  EXPECT_TRUE(group->mounts().empty());
}

TEST_F(MountGroupTest, AMounterRetiredBeforeCompletionIsNotTold) {
  mountAll({{"a/dir", "Orb::Dir", "wi"}});
  // Retired after the close but before the loop runs. The group still creates the entity and hands
  // its status to the mounter, so it is the mounter's side that suppresses the call.
  mounter->orbDoZombieReactors(true);
  Orb::activityManager()->runUntilIdle();
  EXPECT_TRUE(mounter->calls.empty());
  EXPECT_TRUE(em->getEntity<Orb::Dir>("a/dir"));
}

// The empty mounter is refused when the group is asked for, not later on the loop.
TEST_F(MountGroupTest, AGroupNeedsAMounter) { EXPECT_THROW(em->getMountGroup(nullptr), Orb::RangeException); }

}  // namespace
