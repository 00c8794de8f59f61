// One port-group machine per port group of a collection: per key, whole collection, replaced objects.
#include "vms/PortGroupCollectionSm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vms/PortGroupTestSupport.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;
using Strings = std::vector<std::string>;

// The tests work on the session's own collection machine, the one that follows the port groups of
// vi. The reference is taken from sm, which the Session base has set up by then, and does not keep
// the machine alive.
struct PortGroupCollectionSmTest : ::testing::Test, PortGroupTest::Session {
  PortGroupCollectionSm& collection = *sm->portGroupCollectionSm();
};

TEST_F(PortGroupCollectionSmTest, FollowsTheCollectionKeyByKey) {
  SessionTest::Traces traces;
  auto const pg = vi.portGroupIs("dvportgroup-1");
  auto machine = collection.portGroupSm("dvportgroup-1");
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->inputs().viPortGroup.value, pg);
  EXPECT_TRUE(machine->hasNotificationActive());
  ASSERT_TRUE(status.portGroup("dvportgroup-1"));

  traces.clear();
  // Entering the same object again must keep the existing machine. A rebuilt one would fail the
  // pointer comparison below.
  collection.handlePortGroup("dvportgroup-1");  // same port group: only the trace
  EXPECT_EQ(collection.portGroupSm("dvportgroup-1"), machine);
  EXPECT_EQ(traces.recent(), Strings{"New pgsm dvportgroup-1"});

  traces.clear();
  collection.handlePortGroup("dvportgroup-9");  // no machine: only the trace
  EXPECT_EQ(traces.recent(), Strings{"Del pgsm dvportgroup-9"});

  machine = nullptr;  // the collection holds the only reference then
  vi.portGroupDel("dvportgroup-1");
  EXPECT_FALSE(collection.portGroupSm("dvportgroup-1"));
  EXPECT_FALSE(status.portGroup("dvportgroup-1"));
}

TEST_F(PortGroupCollectionSmTest, TheReplayAddsPresentPortGroupsAndRemovesNone) {
  vi.portGroupIs("dvportgroup-1");
  // With notifications off, the machine hears neither the arrival of dvportgroup-2 nor the removal
  // of dvportgroup-1.
  collection.hasNotificationActiveIs(false);
  vi.portGroupIs("dvportgroup-2");
  vi.portGroupDel("dvportgroup-1");
  collection.hasNotificationActiveIs(true);
  collection.handlePortGroup();
  EXPECT_TRUE(collection.portGroupSm("dvportgroup-1"));
  EXPECT_TRUE(collection.portGroupSm("dvportgroup-2"));
  // The pass walks only what the collection holds now. It adds a machine for dvportgroup-2 and
  // never visits dvportgroup-1, whose machine stays, hence two.
  EXPECT_EQ(collection.portGroupSms(), 2u);
}

TEST_F(PortGroupCollectionSmTest, StartUpEntersWhatIsThereAndTheImmediateNotificationToo) {
  auto const host = vi.esxHostIs("host-1");
  Orb::activityManager()->runUntilIdle();
  auto const machine = sm->esxSm("host-1")->portGroupCollectionSm();
  // This port group arrives after the host's machine exists and reaches it as a notification. The
  // machine made below finds it already present and enters it in its start-up pass.
  host->portGroupIs("a");
  EXPECT_EQ(machine->portGroupSms(), 1u);

  auto const made = portGroupCollectionSmFactory({host, sm.ptr()});
  EXPECT_TRUE(made->initialized());
  EXPECT_TRUE(made->portGroupSm("a"));
  // Without a collection the start-up pass returns before the walk, so the machine is built but
  // holds nothing.
  EXPECT_FALSE(portGroupCollectionSmFactory({nullptr, sm.ptr()})->portGroupSms());
}

// An object replaced under its name while the machine heard nothing: the old machine goes first (its entry
// with it), then a new one follows the new object; no name-in-use refusal.
TEST_F(PortGroupCollectionSmTest, AReplacedPortGroupReplacesItsMachine) {
  // Runs the same replacement through both handlers, since each enters port groups on its own
  // path.
  for (bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "whole collection" : "one key");
    auto const old = vi.portGroupIs("dvportgroup-4");
    auto const entry = status.portGroup("dvportgroup-4");
    entry->switchRefIs("dvs-1");
    // Marks the old entry with a vtep role. If the entry outlived the swap, the role kind and the
    // vtep of dvs-1 would show it below.
    entry->roleIs(status.vtepIs("dvs-1", entry));
    // Deletion and re-entry must go unheard. Otherwise the deletion would already remove the old
    // machine and the handler would have nothing to replace.
    collection.hasNotificationActiveIs(false);
    vi.portGroupDel("dvportgroup-4");
    auto const replacement = vi.portGroupIs("dvportgroup-4");
    collection.hasNotificationActiveIs(true);
    if (replay)
      collection.handlePortGroup();
    else
      collection.handlePortGroup("dvportgroup-4");
    auto const machine = collection.portGroupSm("dvportgroup-4");
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->inputs().viPortGroup.value, replacement);
    EXPECT_NE(status.portGroup("dvportgroup-4"), entry);
    EXPECT_EQ(roleKind("dvportgroup-4"), int(PortGroupRole::kStandardKind));
    EXPECT_FALSE(status.vtep("dvs-1"));
    vi.portGroupDel("dvportgroup-4");
  }
}

TEST_F(PortGroupCollectionSmTest, AnotherSessionUnderAUsedNameIsRefused) {
  auto const pg = vi.portGroupIs("dvportgroup-1");
  auto const other = inputs.session();
  try {
    // Calls the keyed entry point directly. Unlike the handlers it does not drop the existing
    // machine first, so the same port group with another session is refused.
    collection.portGroupSmIs(pg, other.ptr());
    ADD_FAILURE() << "no name-in-use exception";
  } catch (Orb::NameInUseException const& e) {
    EXPECT_NE(std::string(e.what()).find("attribute _guestWatchSm has a different value of "), std::string::npos);
  }
}

TEST_F(PortGroupCollectionSmTest, DestructionRemovesEveryMemberAndWhatItMirrors) {
  auto const host = vi.esxHostIs("host-1");
  for (char const* key : {"a", "b", "c"}) host->portGroupIs(key);
  // Shows that the three machines existed, so the missing entries below are the result of the
  // host's removal.
  EXPECT_EQ(sm->esxSm("host-1")->portGroupCollectionSm()->portGroupSms(), 3u);
  vi.esxHostDel("host-1");
  for (char const* key : {"a", "b", "c"}) EXPECT_FALSE(status.portGroup(key)) << key;
}

}  // namespace
