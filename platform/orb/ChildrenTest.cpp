// Single-child and keyed-child templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/SampleModel.h"
#include "platform/orb/Children.h"

namespace {

using Orb::Ptr;
using Sample::Host;

struct Owner;

// A child state machine built on (host, owner); records its life in the owner's journal.
struct Child : Orb::PtrInterface {
  Child(Ptr<Host const> h, Owner* o);
  ~Child() override;
  void handleInitialized();
  void hasNotificationActiveIs(bool on) override;
  Ptr<Host const> host;
  Owner* owner;
  bool endsItselfWhenInitialized = false;
};

struct Owner : Orb::PtrInterface {
  std::vector<std::string> journal;
  Orb::ChildSlot<Child> single;
  Orb::ChildMap<Orb::Name, Child> keyed;
  bool nextEndsItself = false;
  Ptr<Child> seenDuringInit;

  Ptr<Child> newChild(Ptr<Host const> const& h) {
    Ptr<Child> c(new Child(h, this));
    c->endsItselfWhenInitialized = nextEndsItself;
    c->handleInitialized();
    c->hasNotificationActiveIs(true);
    return c;
  }
  Ptr<Child> singleIs(Ptr<Host const> const& h) {
    return single.is([&](Child const& c) { return c.host == h && c.owner == this; }, [&] { return newChild(h); });
  }
  Ptr<Child> keyedIs(Ptr<Host const> const& h, Owner* o) {
    return keyed.is(
        h->name(),
        [&](Child const& c) {
          Orb::sameInput("host", h, c.host);
          Orb::sameInput("owner", static_cast<void const*>(o), static_cast<void const*>(c.owner));
        },
        [&] { return newChild(h); });
  }
};

Child::Child(Ptr<Host const> h, Owner* o) : host(std::move(h)), owner(o) {
  owner->journal.push_back("new " + (host ? host->name().stringValue() : std::string("-")));
}
Child::~Child() { owner->journal.push_back("gone " + (host ? host->name().stringValue() : std::string("-"))); }
void Child::handleInitialized() {
  owner->journal.push_back("init");
  if (host) owner->seenDuringInit = owner->keyed(host->name());
  if (endsItselfWhenInitialized) owner->single.del();
}
void Child::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  owner->journal.push_back(on ? "on" : "off");
}

struct ChildrenTest : ::testing::Test {
  Ptr<Owner> owner{new Owner};
  Ptr<Host> a{new Host("a")};
  Ptr<Host> b{new Host("b")};
};

TEST_F(ChildrenTest, SingleChildKeptOnSameInputsReplacedAfterTheNewOneIsReady) {
  auto first = owner->singleIs(a);
  EXPECT_EQ(owner->singleIs(a), first);
  first = nullptr;
  auto second = owner->singleIs(b);
  EXPECT_EQ(owner->journal,
            (std::vector<std::string>{"new a", "init", "on", "new b", "init", "on", "gone a"}));  // never "off"
  EXPECT_EQ(owner->single.child(), second);
}

TEST_F(ChildrenTest, SingleChildWithoutInputIsStillBuilt) {
  auto c = owner->singleIs(nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(owner->singleIs(nullptr), c);
}

TEST_F(ChildrenTest, SingleChildRemovalSwitchesItOff) {
  owner->singleIs(a);
  owner->journal.clear();
  auto removed = owner->single.del();
  EXPECT_FALSE(removed->hasNotificationActive());
  EXPECT_FALSE(owner->single);
  EXPECT_EQ(owner->journal, (std::vector<std::string>{"off"}));
  EXPECT_FALSE(owner->single.del());
}

TEST_F(ChildrenTest, ChildThatEndsItselfWhileBeingCreatedIsNotKept) {
  owner->singleIs(a);
  owner->nextEndsItself = true;
  EXPECT_FALSE(owner->singleIs(b));
  EXPECT_FALSE(owner->single);
  owner->nextEndsItself = false;
  EXPECT_TRUE(owner->singleIs(b));  // and the slot works as before afterwards
}

TEST_F(ChildrenTest, KeyedChildFoundAgainOnSameInputsRefusedOnOthers) {
  auto c = owner->keyedIs(a, owner.ptr());
  EXPECT_FALSE(owner->seenDuringInit);  // not in the collection while it initialises
  EXPECT_EQ(owner->keyed("a"), c);
  EXPECT_EQ(owner->keyedIs(a, owner.ptr()), c);
  EXPECT_EQ(std::count(owner->journal.begin(), owner->journal.end(), "init"), 1);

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
  EXPECT_THROW(owner->keyedIs(a, &other), Orb::NameInUseException);
  EXPECT_EQ(owner->keyed("a"), c);
}

TEST_F(ChildrenTest, KeyedRemovalDoesNotSwitchOffAndDeleteAllEmpties) {
  owner->keyedIs(a, owner.ptr());
  owner->keyedIs(b, owner.ptr());
  owner->journal.clear();
  auto removed = owner->keyed.del("a");
  EXPECT_TRUE(removed->hasNotificationActive());
  EXPECT_FALSE(owner->keyed.del("a"));
  removed = nullptr;
  owner->keyed.delAll(owner);
  EXPECT_EQ(owner->keyed.size(), 0u);
  EXPECT_EQ(owner->journal, (std::vector<std::string>{"gone a", "gone b"}));
}

}  // namespace
