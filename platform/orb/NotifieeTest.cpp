// Reactor rules and synchronous dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/orb/Reactor.h"
#include "platform/orb/SampleModel.h"

namespace {

using Orb::Ptr;
using Sample::Host;

// Records the handler calls in order. It is a plain member of `World`, never held by a counted
// pointer, so nothing tries to delete it.
struct Owner : Orb::PtrInterface {
  std::vector<std::string> calls;
  void handleLabel() { calls.push_back("label"); }
  void handleNic() { calls.push_back("nic()"); }
  void handleNic(Orb::Name const& k) { calls.push_back("nic " + k.stringValue()); }
};

// Forwards to the owner first and then runs the hook, so a test can change or destroy things from
// inside a dispatch after the call is recorded.
class OrbHost : public Orb::Reactor<Owner, Host::NotifieeConst> {
 public:
  using Reactor::Reactor;
  std::function<void()> onLabelHook;
  void onLabel() override {
    forward([](Owner& o) { o.handleLabel(); });
    if (onLabelHook) onLabelHook();
  }
  void onNic(Orb::Name const& k) override {
    forward([&](Owner& o) { o.handleNic(k); });
  }

 protected:
  // Runs inside `notifierIs` on a change of input, so the owner sees "label" and "nic()" at once,
  // without waiting for `orbRunReplays`.
  void orbReplay() override {
    forward([](Owner& o) { o.handleLabel(); });
    forward([](Owner& o) { o.handleNic(); });
  }
};

// Two hosts and one reactor on the first.
struct World {
  // Declared first and so destroyed last: the reactor's plain back pointer stays valid for as long
  // as `r` exists.
  Owner owner;
  Ptr<Host> a{new Host("a")};
  Ptr<Host> b{new Host("b")};
  Ptr<OrbHost> r{new OrbHost(a, &owner)};
  // The replay queue is global, so it is drained here, while the hosts and the reactor are still
  // alive.
  ~World() { Orb::NotifieeBase::orbRunReplays(); }
};

struct ReactorTest : ::testing::Test, World {};

// Each case acts on a new world and compares the owner's complete call list, so an extra call
// fails as surely as a missing one.
TEST(Reactor, RulesAsATable) {
  struct Case {
    char const* what;
    std::function<void(World&)> act;
    std::vector<std::string> calls;
  };
  std::vector<Case> cases = {
      {"constructor binds without a handler", [](World&) {}, {}},
      {"a change reaches the owner", [](World& t) { t.a->labelIs("x"); }, {"label"}},
      {"the same value reaches nobody",
       [](World& t) {
         t.a->labelIs("x");
         // Forgets the call from the first change, so that only the repeated value is judged.
         t.owner.calls.clear();
         t.a->labelIs("x");
       },
       {}},
      {"notifierIs(same) does nothing", [](World& t) { t.r->notifierIs(t.a); }, {}},
      {"notifierIs(other) replays and follows the new input",
       [](World& t) {
         // The rebinding itself gives "label" and "nic()"; the change of `a` then goes unheard and
         // the one of `b` adds the last "label".
         t.r->notifierIs(t.b);
         t.a->labelIs("old");
         t.b->labelIs("new");
       },
       {"label", "nic()", "label"}},
      {"notifierIs(null) unbinds and runs nothing",
       [](World& t) {
         t.r->notifierIs(nullptr);
         t.a->labelIs("x");
       },
       {}},
      {"notifications off silences, on again resumes",
       [](World& t) {
         t.r->hasNotificationActiveIs(false);
         // Missed for good: switching on again does not catch up, so the single "label" comes from
         // "y".
         t.a->labelIs("x");
         t.r->hasNotificationActiveIs(true);
         t.a->labelIs("y");
       },
       {"label"}},
      {"unregistered reactors hear nothing, also after switching on",
       [](World& t) {
         // Switching off and on leaves the registration flag alone, so the reactor stays off the
         // list at the end.
         t.r->isRegisteredNotifieeIs(false);
         t.r->hasNotificationActiveIs(false);
         t.r->hasNotificationActiveIs(true);
         t.a->labelIs("x");
       },
       {}},
      {"a zombie forwards nothing, leaving that state resumes",
       [](World& t) {
         // Becoming a zombie also switches notifications off, and leaving that state switches them
         // on, so only "y" is heard.
         t.r->orbDoZombieReactors(true);
         t.a->labelIs("x");
         t.r->orbDoZombieReactors(false);
         t.a->labelIs("y");
       },
       {"label"}},
      {"an orphan forwards nothing",
       [](World& t) {
         // The reactor stays bound and registered; it is `forward` that drops the call for want of
         // an owner.
         t.r->ownerIs(nullptr);
         t.a->labelIs("x");
       },
       {}},
      {"rebinding while a zombie replays nothing",
       [](World& t) {
         t.r->orbDoZombieReactors(true);
         // The rebinding does call `orbReplay`, but `forward` drops both handlers because of the
         // zombie mark.
         t.r->notifierIs(t.b);
       },
       {}},
  };
  for (auto const& c : cases) {
    World t;
    c.act(t);
    EXPECT_EQ(t.owner.calls, c.calls) << c.what;
  }
}

TEST_F(ReactorTest, ReplayIsQueuedPerBindingAndDroppedForZombiesAndDestroyed) {
  // Clears the replay queued when the fixture's own reactor was bound.
  Orb::NotifieeBase::orbRunReplays();
  // Counts whole-collection callbacks. It derives from the notifiee directly, not from `Reactor`,
  // so a rebinding has no immediate `orbReplay` and only the queue can raise the count.
  struct Imm : Host::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    int& n;
    Imm(Ptr<Host const> h, int& count) : NotifieeConst(h), n(count) {}
    void onNicorbImmediate() override { ++n; }
  };
  int live = 0, zombie = 0, gone = 0;
  Ptr<Imm> keep(new Imm(a, live));
  Ptr<Imm> z(new Imm(a, zombie));
  // Takes it off the host's list while its replay stays queued; the pass then skips it.
  z->orbDoZombieReactors(true);
  Ptr<Imm> dead(new Imm(a, gone));
  // Drops the last reference, and the destructor takes the reactor out of the queue.
  dead = nullptr;
  keep->notifierIs(b);  // a rebinding queues one replay, for the new input
  EXPECT_EQ(live, 0);
  Orb::NotifieeBase::orbRunReplays();
  // One and not two: the replay queued by the constructor was replaced by that of the rebinding.
  EXPECT_EQ(live, 1);
  EXPECT_EQ(zombie, 0);
  EXPECT_EQ(gone, 0);
  keep->hasNotificationActiveIs(false);
  keep->hasNotificationActiveIs(true);  // switching on again is not a new binding
  Orb::NotifieeBase::orbRunReplays();
  EXPECT_EQ(live, 1);
}

TEST_F(ReactorTest, HandlerThatDestroysItsOwnReactorDuringDispatch) {
  Ptr<OrbHost> second(new OrbHost(a, &owner));
  Ptr<OrbHost> third(new OrbHost(a, &owner));
  // Keeps the address only to set the hook below; the pointer adds no reference that would keep
  // the reactor alive.
  OrbHost* victim = second.ptr();
  r->onLabelHook = [&] { second = nullptr; };  // an earlier reactor destroys a later one
  victim->onLabelHook = [&] { ADD_FAILURE() << "destroyed reactor called"; };
  third->onLabelHook = [&] { third = nullptr; };  // and one destroys itself in its own handler
  a->labelIs("x");
  // One "label" from `r` and one from `third`, which records its call before its hook runs; only
  // `r` is left on the host.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"label", "label"}));
  EXPECT_EQ(a->orbNotifieeCount(), 1u);
}

TEST_F(ReactorTest, ReactorAddedDuringDispatchHearsOnlyLaterChanges) {
  Ptr<OrbHost> late;
  r->onLabelHook = [&] {
    // The check makes one reactor only, though the hook runs for both changes.
    if (!late) late = Ptr<OrbHost>(new OrbHost(a, &owner));
  };
  a->labelIs("x");
  EXPECT_EQ(owner.calls.size(), 1u);
  a->labelIs("y");
  // One call from "x", heard by `r` alone, plus two from "y", heard by `r` and `late`.
  EXPECT_EQ(owner.calls.size(), 3u);
}

TEST_F(ReactorTest, NestedChangesAreDeliveredInsideTheWritersMutator) {
  std::vector<std::string> order;
  r->onLabelHook = [&] {
    order.push_back("outer " + a->label().stringValue());
    // The inner change runs the whole hook again before returning; the comparison with "1" stops
    // it from nesting further.
    if (a->label() == "1") a->labelIs("2");
    order.push_back("after nested " + a->label().stringValue());
  };
  a->labelIs("1");
  // Both "after" entries read 2: the inner call ends first, and the outer one then resumes with
  // the label already changed.
  EXPECT_EQ(order, (std::vector<std::string>{"outer 1", "outer 2", "after nested 2", "after nested 2"}));
}

TEST_F(ReactorTest, EntityReleasedDuringItsOwnDispatchLivesUntilDispatchEnds) {
  Ptr<Host> doomed(new Host("d"));
  Ptr<OrbHost> first(new OrbHost(doomed, &owner));
  Ptr<OrbHost> second(new OrbHost(doomed, &owner));
  first->onLabelHook = [&] { doomed = nullptr; };
  // A raw pointer adds no reference, so clearing `doomed` in the hook gives up the test's own hold
  // on the host.
  Host* raw = doomed.ptr();
  raw->labelIs("x");  // no counted holder left once the first handler runs
  // The second reactor still hears the change although `doomed` was cleared during the first one's
  // handler.
  EXPECT_EQ(owner.calls.size(), 2u);
}

TEST_F(ReactorTest, SlotRebindsRetiresAndFollowsOwnerZombieState) {
  Orb::ReactorSlot<OrbHost> slot;
  slot.is(a, &owner);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot.notifier(), a);
  EXPECT_TRUE(slot->hasNotificationActive());
  EXPECT_TRUE(owner.calls.empty());  // made bound: nothing replayed
  // The same reactor moves to the other host, which replays the owner's handlers before `is`
  // returns.
  slot.is(b, &owner);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"label", "nic()"}));
  owner.orbMarkedForDeletionIs(true);
  // The input is unchanged, so nothing is replayed; the call only copies the owner's zombie mark
  // to the reactor.
  slot.is(b, &owner);
  EXPECT_TRUE(slot->orbMarkedForDeletion());
  owner.orbMarkedForDeletionIs(false);
  // Keeps the retired reactor alive after the slot lets go of it, so that its state can be
  // checked.
  Ptr<OrbHost> held = slot.reactor();
  slot.is(nullptr, &owner);
  EXPECT_FALSE(slot);
  EXPECT_TRUE(held->orbMarkedForDeletion());
  EXPECT_EQ(held->owner(), nullptr);
  // The slot is empty after retiring, so this makes a new reactor, from which `del` then returns
  // the input.
  slot.is(a, &owner);
  EXPECT_EQ(slot.del(), a);
  EXPECT_FALSE(slot);
  EXPECT_FALSE(slot.del());
}

}  // namespace
