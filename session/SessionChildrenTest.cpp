// The session's child collections operated directly: keep, refuse, remove, walk, and the two single
// children's keep-or-replace rule.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "hosts/EsxSm.h"
#include "platform/orb/Exception.h"
#include "session/SessionTestInputs.h"
#include "vms/DVSSm.h"
#include "vms/PortGroupCollectionSm.h"
#include "vms/VmSm.h"
#include "vxlan/VxlanSegmentSm.h"

namespace {

using namespace GuestWatch;
using Orb::Name;
using Orb::Ptr;

struct SessionChildrenTest : ::testing::Test {
  SessionTest::Inputs inputs;
  // Children are entered by hand here, not from the inventory's notifications.
  GuestWatchSessSm::Ptr sm = [this] {
    auto const s = inputs.session();
    s->inputDel<&GuestWatch::GuestWatchSessSmInputs::vi>();
    return s;
  }();
  // Not bound to the session, so what is added here reaches it only through the calls a test
  // makes.
  VmwareVI::VI::Ptr inventory{new VmwareVI::VI("inventory")};
};

TEST_F(SessionChildrenTest, SameInputsKeepTheChildWithoutStartingItAgain) {
  SessionTest::Traces traces;
  auto const vm = inventory->vmIs("v");
  auto const first = sm->vmSmIs(vm, sm);
  auto const again = sm->vmSmIs(vm, sm);
  EXPECT_EQ(again, first);
  EXPECT_EQ(sm->vmSm("v"), first);
  // One pair of messages for two calls: the second found equal inputs and returned the held child
  // without running its initialisation.
  EXPECT_EQ(traces.messages(),
            (std::vector<std::string>{"void GuestWatch::VmSm::handleInitialized()", "initialized to true "}));
}

TEST_F(SessionChildrenTest, AnotherSessionUnderAUsedNameIsRefused) {
  auto const other = inputs.session();
  auto const host = inventory->esxHostIs("h");
  auto const held = sm->esxSmIs(host, sm.ptr());
  // The session passed in is part of the child's inputs, so the same host with another session
  // counts as a conflict and not as a replacement.
  EXPECT_THROW(sm->esxSmIs(host, other.ptr()), Orb::NameInUseException);
  try {
    sm->dvsSmIs(inventory->dvsIs("d"), sm);
    sm->dvsSmIs(inventory->dvsIs("d"), other);
    ADD_FAILURE() << "no name-in-use exception";
  } catch (Orb::NameInUseException const& e) {
    // The text names the differing attribute, which shows that the session and not the switch
    // entry caused the refusal.
    EXPECT_NE(std::string(e.what()).find("attribute _guestWatchSm has a different value of "), std::string::npos);
  }
  // A refused call leaves the child already held under the name untouched.
  EXPECT_EQ(sm->esxSm("h"), held);
}

TEST_F(SessionChildrenTest, RemovalHandsTheChildBackWithoutSwitchingItOff) {
  auto const v = sm->vmSmIs(inventory->vmIs("v"), sm);
  // An unknown name gives null and leaves the collection as it was.
  EXPECT_EQ(sm->vmSmDel("nothing"), nullptr);
  EXPECT_EQ(sm->vmSms(), 1u);
  EXPECT_EQ(sm->vmSmDel("v"), v);
  EXPECT_EQ(sm->vmSm("v"), nullptr);
  // The caller receives a child that still reacts; portGroupCollectionSmDel, by contrast, switches
  // its child off.
  EXPECT_TRUE(v->hasNotificationActive());
  // A later creation under the name builds a fresh child.
  auto const fresh = sm->vmSmIs(inventory->vm("v"), sm);
  EXPECT_NE(fresh, v);
}

TEST_F(SessionChildrenTest, WalksSurviveRemovalAndDelAllEmpties) {
  std::set<std::string> names;
  for (char const* n : {"a", "b", "c", "d"}) {
    sm->dvsSmIs(inventory->dvsIs(n), sm);
    sm->esxSmIs(inventory->esxHostIs(n), sm.ptr());
  }
  for (auto it = sm->dvsSmIterator(); it; ++it) {
    names.insert(it.key().stringValue());
    // Removes the entry the iterator stands on, then steps on from there. Collecting all four
    // names proves that the removal neither ends the walk early nor skips a neighbour.
    EXPECT_EQ(sm->dvsSmDel(it), it.ptr());
  }
  EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sm->dvsSms(), 0u);

  std::size_t seen = 0;
  for (auto it = sm->esxSmIteratorConst(); it; ++it) ++seen;
  // Emptying the switch collection must not touch the hosts, although they use the same names.
  EXPECT_EQ(seen, 4u);
  sm->esxSmDelAll();
  EXPECT_EQ(sm->esxSms(), 0u);
}

TEST_F(SessionChildrenTest, PortGroupCollectionMachineIsKeptOnSameInputsElseReplaced) {
  auto const held = sm->portGroupCollectionSm();
  EXPECT_EQ(sm->portGroupCollectionSmIs({inputs.vi, sm.ptr()}), held);

  auto const none = sm->portGroupCollectionSmIs({nullptr, sm.ptr()});
  EXPECT_NE(none, held);
  EXPECT_EQ(none->inputs().portGroupCollection, nullptr);
  EXPECT_TRUE(none->initialized());
  EXPECT_TRUE(none->hasNotificationActive());
  EXPECT_TRUE(held->hasNotificationActive());

  EXPECT_EQ(sm->portGroupCollectionSmDel(), none);
  EXPECT_FALSE(none->hasNotificationActive());
  EXPECT_EQ(sm->portGroupCollectionSmDel(), nullptr);
}

TEST_F(SessionChildrenTest, VxlanMachineIsKeptOnSameInputsElseReplaced) {
  EXPECT_EQ(sm->vxlanSegmentSmDel(), nullptr);
  Ptr<VmwareVI::VS> const vs(new VmwareVI::VS("vs"));
  auto const held = sm->vxlanSegmentSmIs({vs, sm.ptr()});
  EXPECT_EQ(sm->vxlanSegmentSmIs({vs, sm.ptr()}), held);
  auto const none = sm->vxlanSegmentSmIs({nullptr, sm.ptr()});
  EXPECT_NE(none, held);
  EXPECT_EQ(none->inputs().vs, nullptr);
  EXPECT_TRUE(none->hasNotificationActive());
}

}  // namespace
