// Single-child and keyed-child templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/orb/SampleModel.h"
#include "platform/orb/StateMachine.h"

namespace {

using Orb::Ptr;
using Sample::Host;

struct Owner;

// A child state machine built on (host, owner); records its life in the owner's journal.
struct Child : Orb::StateMachine<Child> {
  struct Inputs {
    Orb::Input<"host", Ptr<Host const>> host;
    // A plain pointer, since the owner holds the child and a counted one would form a cycle. The
    // owner must outlive the child, whose destructor still writes to the journal.
    Orb::Input<"owner", Owner*> owner;
    // Decides whether a held child is kept. Hosts compare by identity, so two hosts both named "a"
    // are different inputs.
    bool operator==(Inputs const&) const = default;
  };
  explicit Child(Inputs const& in);
  ~Child() override;
  Inputs const& inputs() const { return in; }
  auto orbParts() { return std::tie(); }
  void handleInitialized();
  void hasNotificationActiveIs(bool on) override;
  Inputs in;
  bool endsItselfWhenInitialized = false;
};

// The journal is declared before the two containers and so is destroyed after them: children
// released with the owner still write their "gone" entry to it.
struct Owner : Orb::PtrInterface {
  std::vector<std::string> journal;
  Orb::ChildSlot<Child> single;
  Orb::ChildMap<Orb::Name, Child> keyed;
  bool nextEndsItself = false;
  Orb::Name removedDuringInit;  // another key the next child's start-up removes
  // What the keyed collection held under the new child's own key during its start-up; expected to
  // be empty.
  Ptr<Child> seenDuringInit;

  Ptr<Child> singleIs(Ptr<Host const> const& h) { return single.is(Child::Inputs{.host = h, .owner = this}); }
  // The key is the host's name, so another host of the same name meets the child already held. The
  // owner is a parameter so that a test can vary that input alone.
  Ptr<Child> keyedIs(Ptr<Host const> const& h, Owner* o) {
    return keyed.is(h->name(), Child::Inputs{.host = h, .owner = o});
  }
};

// Journals "new a" for host "a" and "new -" for no host. The flag is copied here, so a later
// change of the owner's setting does not reach this child.
Child::Child(Inputs const& i) : in(i) {
  in.owner->journal.push_back("new " + (in.host.value ? in.host->name().stringValue() : std::string("-")));
  endsItselfWhenInitialized = in.owner->nextEndsItself;
}
Child::~Child() {
  in.owner->journal.push_back("gone " + (in.host.value ? in.host->name().stringValue() : std::string("-")));
}
// Runs after construction and before the child is switched on, while its container does not hold
// it yet.
void Child::handleInitialized() {
  Owner& owner = *in.owner;
  owner.journal.push_back("init");
  // Without a host there is no name and so no key for the steps below.
  if (!in.host.value) return;
  owner.seenDuringInit = owner.keyed(in.host->name());
  // The name is cleared as it is read, so only one start-up does the removal.
  if (!owner.removedDuringInit.empty()) owner.keyed.del(std::exchange(owner.removedDuringInit, Orb::Name()));
  if (endsItselfWhenInitialized) {
    // The child does not know which container is creating it, so it asks both. The one in the
    // middle of the creation marks the child as ended; the other does an ordinary removal.
    owner.single.del();
    owner.keyed.del(in.host->name());
  }
}
void Child::hasNotificationActiveIs(bool on) {
  // Only a real switch is journaled, so a repeated call leaves no second "on" or "off".
  if (on == hasNotificationActive()) return;
  StateMachine::hasNotificationActiveIs(on);
  in.owner->journal.push_back(on ? "on" : "off");
}

struct ChildrenTest : ::testing::Test {
  Ptr<Owner> owner{new Owner};
  Ptr<Host> a{new Host("a")};
  Ptr<Host> b{new Host("b")};
};

TEST_F(ChildrenTest, SingleChildKeptOnSameInputsReplacedAfterTheNewOneIsReady) {
  auto first = owner->singleIs(a);
  EXPECT_EQ(owner->singleIs(a), first);
  // Leaves the slot with the only reference to the first child, so that "gone a" is journaled
  // during the replacement and not at the end of the test.
  first = nullptr;
  auto second = owner->singleIs(b);
  EXPECT_EQ(owner->journal,
            (std::vector<std::string>{"new a", "init", "on", "new b", "init", "on", "gone a"}));  // never "off"
  EXPECT_EQ(owner->single.child(), second);
}

TEST_F(ChildrenTest, SingleChildWithoutInputIsStillBuilt) {
  auto c = owner->singleIs(nullptr);
  ASSERT_TRUE(c);
  // Two empty hosts compare equal, so the second call finds the held child.
  EXPECT_EQ(owner->singleIs(nullptr), c);
}

TEST_F(ChildrenTest, SingleChildRemovalSwitchesItOff) {
  owner->singleIs(a);
  owner->journal.clear();
  // Holding the removed child keeps it alive, which is why the journal shows "off" without a
  // "gone".
  auto removed = owner->single.del();
  EXPECT_FALSE(removed->hasNotificationActive());
  EXPECT_FALSE(owner->single);
  EXPECT_EQ(owner->journal, (std::vector<std::string>{"off"}));
  EXPECT_FALSE(owner->single.del());
}

TEST_F(ChildrenTest, ChildThatEndsItselfWhileBeingCreatedIsNotKept) {
  owner->singleIs(a);
  owner->nextEndsItself = true;
  // The new child ended itself, yet the one built on "a" is released all the same, so the slot
  // ends up empty and does not fall back to it.
  EXPECT_FALSE(owner->singleIs(b));
  EXPECT_FALSE(owner->single);
  EXPECT_FALSE(owner->keyedIs(b, owner.ptr()));
  EXPECT_EQ(owner->keyed.size(), 0u);
  owner->nextEndsItself = false;
  // Needs the creation flags to be put back after the ended child; a stale one would make this
  // child look ended too.
  EXPECT_TRUE(owner->singleIs(b));  // and both work as before afterwards
  EXPECT_TRUE(owner->keyedIs(b, owner.ptr()));
}

TEST_F(ChildrenTest, AnotherKeyRemovedWhileAChildIsCreatedGoesAndTheNewChildStays) {
  owner->keyedIs(a, owner.ptr());
  // The removal runs while "b" is the key being created. As "a" differs from it, the entry is
  // erased as usual and the new child is not marked as ended.
  owner->removedDuringInit = "a";
  auto c = owner->keyedIs(b, owner.ptr());
  ASSERT_TRUE(c);
  EXPECT_EQ(owner->keyed("b"), c);
  EXPECT_FALSE(owner->keyed("a"));
  EXPECT_EQ(owner->keyed.size(), 1u);
}

TEST_F(ChildrenTest, KeyedChildFoundAgainOnSameInputsRefusedOnOthers) {
  auto c = owner->keyedIs(a, owner.ptr());
  EXPECT_FALSE(owner->seenDuringInit);  // not in the collection while it initialises
  EXPECT_EQ(owner->keyed("a"), c);
  EXPECT_EQ(owner->keyedIs(a, owner.ptr()), c);
  EXPECT_EQ(std::count(owner->journal.begin(), owner->journal.end(), "init"), 1);

  // Same name and so same key, but another object: the inputs differ although the message prints
  // Sample::Host(a) for both.
  Ptr<Host> replacement(new Host("a"));
  try {
    owner->keyedIs(replacement, owner.ptr());
    FAIL();
  } catch (Orb::NameInUseException const& e) {
    EXPECT_STREQ(e.what(),
                 "Reinstantiating the pointer interface where constructor parameter attribute _host has a different "
                 "value of Sample::Host(a) than the current value of Sample::Host(a) not allowed");
  }
  Owner other;
  try {
    owner->keyedIs(a, &other);
    FAIL();
  } catch (Orb::NameInUseException const& e) {
    EXPECT_NE(std::string(e.what()).find("attribute _owner has a different value of "), std::string::npos);
  }
  // The check throws before anything is built or erased, so both refusals leave the held child in
  // place.
  EXPECT_EQ(owner->keyed("a"), c);
}

TEST_F(ChildrenTest, KeyedRemovalDoesNotSwitchOffAndDeleteAllEmpties) {
  owner->keyedIs(a, owner.ptr());
  owner->keyedIs(b, owner.ptr());
  owner->journal.clear();
  auto removed = owner->keyed.del("a");
  // Unlike the single slot, the map only lets go of its reference; the journal below therefore has
  // no "off".
  EXPECT_TRUE(removed->hasNotificationActive());
  EXPECT_FALSE(owner->keyed.del("a"));
  removed = nullptr;
  owner->keyed.delAll(owner);
  EXPECT_EQ(owner->keyed.size(), 0u);
  EXPECT_EQ(owner->journal, (std::vector<std::string>{"gone a", "gone b"}));
}

// Another entity under a held key replaces the child, the old one going first as the policy says; the
// same inputs keep it. Naming the entity's input, other differing inputs are refused as by `is`.
TEST_F(ChildrenTest, ReplacingAKeyedChildRemovesTheOldOneFirstByItsPolicy) {
  using Journal = std::vector<std::string>;
  Ptr<Host const> const hostA = a;
  struct Case {
    char const* policy;
    std::function<Ptr<Child>(Owner&, Child::Inputs const&)> replace;
    Journal replaced;  // after "init" and "on" of the first child
  };
  // Stands in for an owner's own withdrawal; it runs after the child has left the map but before
  // it is destroyed.
  auto const withdrawn = [](Child& old) { old.in.owner->journal.push_back("withdrawn"); };
  // In each list the old child is gone before "new a", the reverse of the single slot, which
  // builds the new child first.
  std::vector<Case> const cases = {
      {"released",
       [](Owner& o, auto const& in) { return o.keyed.replace("a", in, Orb::released); },
       {"gone a", "new a", "init", "on"}},
      {"switched off",
       [](Owner& o, auto const& in) { return o.keyed.replace("a", in, Orb::switchedOff); },
       {"off", "gone a", "new a", "init", "on"}},
      {"withdrawn",
       [&](Owner& o, auto const& in) { return o.keyed.replace("a", in, withdrawn); },
       {"withdrawn", "gone a", "new a", "init", "on"}},
      {"by the entity",
       [](Owner& o, auto const& in) { return o.keyed.replace<&Child::Inputs::host>("a", in, Orb::released); },
       {"gone a", "new a", "init", "on"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.policy);
    Ptr<Owner> const o{new Owner};
    Ptr<Child> first = c.replace(*o, Child::Inputs{.host = hostA, .owner = o.ptr()});
    EXPECT_EQ(c.replace(*o, Child::Inputs{.host = hostA, .owner = o.ptr()}), first);
    // With this reference kept, "gone a" would be missing from the journal compared below.
    first = nullptr;
    o->journal.clear();
    Ptr<Host const> const replacement{new Host("a")};
    Ptr<Child> const second = c.replace(*o, Child::Inputs{.host = replacement, .owner = o.ptr()});
    EXPECT_EQ(o->journal, c.replaced);
    EXPECT_EQ(o->keyed("a"), second);
    EXPECT_EQ(second->in.host.value, replacement);
  }
  // The same entity with another owner: replaced on whole inputs, refused when only the entity replaces.
  Owner other;  // outlives the child that names it
  Ptr<Owner> const o{new Owner};
  auto const first = o->keyed.replace("a", {.host = hostA, .owner = o.ptr()}, Orb::released);
  // The host is the same, so nothing is removed, and the call goes on to `is`, which refuses the
  // different owner.
  EXPECT_THROW(o->keyed.replace<&Child::Inputs::host>("a", {.host = hostA, .owner = &other}, Orb::released),
               Orb::NameInUseException);
  EXPECT_EQ(o->keyed("a"), first);
  // Here whole inputs are compared, so the other owner is enough to replace the child. The old one
  // is still referenced by `first`, so the new one cannot share its address.
  EXPECT_NE(o->keyed.replace("a", {.host = hostA, .owner = &other}, Orb::released), first);
}

}  // namespace
