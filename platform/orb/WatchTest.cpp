// A machine's declared inputs: bound to the generated forwarders, each change running the handler of its
// name, a rebinding replaying the declared attributes, and the parts in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Clock.h"
#include "platform/orb/Dir.h"
#include "platform/orb/SampleModel.h"
#include "platform/orb/StateMachine.h"
#include "platform/orb/TestLoop.h"

namespace {

using Orb::Ptr;
using Sample::BigHost;
using Sample::Host;
using Sample::Nic;
using Journal = std::vector<std::string>;

// The journal is borrowed from the fixture and must outlive the machine, whose handlers write to
// it. The defaulted comparison compares it by address, not by content.
struct WatcherInputs {
  Orb::Input<"host", Ptr<Host const>> host;
  Orb::Input<"big", Ptr<BigHost const>> big;
  Ptr<Nic const> nic;
  Journal* journal = nullptr;
  bool operator==(WatcherInputs const&) const = default;
};

// Watches a host and a big host (whose attributes share the host's names) and holds a NIC.
struct Watcher
    : Orb::StateMachine<Watcher, WatcherInputs, Orb::Watch<&WatcherInputs::host, Host::kNicAttr, Host::kLabelAttr>,
                        Orb::Watch<&WatcherInputs::big, BigHost::kRackAttr, Orb::kTakesLoopReplay>,
                        Orb::Hold<&WatcherInputs::nic>> {
  using StateMachine::StateMachine;
  // Called from the derived destructor, while the object is still a Watcher and its handlers can
  // be called.
  ~Watcher() override { orbTearDown(); }
  void note(std::string const& what) { in_.journal->push_back(what); }

  void handleLabel() { note("label"); }
  // With both overloads present, a label change of the big host comes here and one of the plain
  // host goes to the overload without an argument.
  void handleLabel(BigHost const& big) { note("big label " + big.label().stringValue()); }
  // The change of a single NIC comes with its name, a replay of the whole collection goes to the
  // overload without one. Both hosts share these two handlers.
  void handleNic(Orb::Name const& n) { note("nic " + n.stringValue()); }
  void handleNic() { note("nics"); }
  void handleRack() { note("rack"); }
  void handleSlot() { note("slots"); }
};

struct WatchTest : ::testing::Test {
  WatchTest() { host->nicIs("n1", "mac"); }
  WatcherInputs inputs() {
    return {.host = Ptr<Host const>(host), .big = Ptr<BigHost const>(big), .nic = nic, .journal = &journal};
  }
  // Hands over what was noted since the last call and leaves the journal empty, so that each
  // expectation covers only the steps just before it.
  Journal taken() { return std::exchange(journal, {}); }

  Orb::TestLoop loop;
  Journal journal;
  Ptr<Host> host{new Host("h")};
  Ptr<BigHost> big{new BigHost("b")};
  Ptr<Nic const> nic{new Nic("n", "mac")};
};

// The loop is not run here, so the journal shows what building alone does. The held NIC has a
// reactor that names it as notifier, yet the NIC counts no notifiee.
TEST_F(WatchTest, BuiltOnItsInputsItBindsEachWatchedOneAndRunsNothing) {
  Ptr<Watcher> const sm(new Watcher(inputs()));
  EXPECT_EQ(sm->inputs(), inputs());
  EXPECT_EQ(sm->reactor<&WatcherInputs::host>()->notifier(), host);
  EXPECT_EQ(sm->reactor<&WatcherInputs::big>()->notifier(), big);
  EXPECT_EQ(sm->reactor<&WatcherInputs::nic>()->notifier(), nic);
  EXPECT_EQ(host->orbNotifieeCount(), 1u);
  EXPECT_EQ(nic->orbNotifieeCount(), 0u);  // only held
  EXPECT_TRUE(journal.empty());
}

// Nothing runs the loop between a change and its check, so the handlers must have run inside the
// setter.
TEST_F(WatchTest, EachChangeRunsTheHandlerOfItsNameTheOneTakingTheNotifierFirst) {
  auto const sm = Orb::make<Watcher>(inputs());
  struct Case {
    char const* change;
    std::function<void(WatchTest&)> apply;
    Journal handled;
  };
  std::vector<Case> const cases = {
      {"host label", [](WatchTest& t) { t.host->labelIs("x"); }, {"label"}},
      {"host nic", [](WatchTest& t) { t.host->nicIs("n2", "mac"); }, {"nic n2"}},
      {"host load (no handler)", [](WatchTest& t) { t.host->loadIs(2.0); }, {}},
      {"big label", [](WatchTest& t) { t.big->labelIs("y"); }, {"big label y"}},
      {"big rack", [](WatchTest& t) { t.big->rackIs("r"); }, {"rack"}},
      {"big nic", [](WatchTest& t) { t.big->nicIs("n3", "mac"); }, {"nic n3"}},
  };
  for (Case const& c : cases) {
    taken();
    c.apply(*this);
    EXPECT_EQ(taken(), c.handled) << c.change;
  }
  // The machine is still alive and held by `sm` after this call, but a change of its host no
  // longer reaches a handler.
  sm->orbDoZombieReactors(true);
  host->labelIs("z");
  EXPECT_EQ(taken(), Journal{});
}

// Two of the entries are "nics" because each host delivers its own NIC collection to the same
// handler; "slots" comes from the big host. Neither "label" nor "rack" appears, as the loop
// replays collections only.
TEST_F(WatchTest, TheLoopDeliversTheWholeCollectionsOnceAfterBinding) {
  auto const sm = Orb::make<Watcher>(inputs());
  Orb::activityManager()->runUntilIdle();
  // Host: its collections (nics among them); the big host: its own and its base's.
  EXPECT_EQ(taken(), (Journal{"nics", "nics", "slots"}));
}

TEST_F(WatchTest, ARebindingReplaysTheDeclaredAttributesInOrderTheSameEntityNothing) {
  auto const sm = Orb::make<Watcher>(inputs());
  // The replay of the first binding has to be delivered and thrown away here, or it would mix with
  // the entries of the rebindings below.
  Orb::activityManager()->runUntilIdle();
  taken();
  Ptr<Host> const other{new Host("other")};
  sm->inputIs<&WatcherInputs::host>(host);
  EXPECT_EQ(taken(), Journal{});
  sm->inputIs<&WatcherInputs::host>(other);
  // The order is that of the Watch declaration, kNicAttr before kLabelAttr. These entries are
  // there before the loop runs.
  EXPECT_EQ(taken(), (Journal{"nics", "label"}));
  EXPECT_EQ(sm->inputs().host.value, other);
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(taken(), Journal{"nics"});  // the loop's replay of the new binding

  // This one takes the collections in itself: the loop's replay is dropped.
  sm->inputIs<&WatcherInputs::big>(Ptr<BigHost const>(new BigHost("other")));
  // kRackAttr is the one attribute declared for `big`, so its label and NICs are not replayed by
  // the rebinding.
  EXPECT_EQ(taken(), Journal{"rack"});
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(taken(), Journal{});
}

// inputDel returns the value it drops. Afterwards the input is empty, its reactor is gone and the
// host counts no notifiee, so the label change has nobody to tell.
TEST_F(WatchTest, ADroppedInputIsNoLongerHeard) {
  auto const sm = Orb::make<Watcher>(inputs());
  EXPECT_EQ(sm->inputDel<&WatcherInputs::host>(), host);
  EXPECT_FALSE(sm->inputs().host.value);
  EXPECT_FALSE(sm->reactor<&WatcherInputs::host>());
  EXPECT_EQ(host->orbNotifieeCount(), 0u);
  host->labelIs("x");
  EXPECT_EQ(taken(), Journal{});
}

TEST_F(WatchTest, TeardownCutsEveryReactor) {
  auto sm = Orb::make<Watcher>(inputs());
  // Fetched before the machine goes because it is examined afterwards: its owner must then read
  // null instead of pointing at a destroyed machine.
  auto const reactor = sm->reactor<&WatcherInputs::host>();
  sm = nullptr;
  EXPECT_EQ(reactor->owner(), nullptr);
  EXPECT_EQ(host->orbNotifieeCount(), 0u);
  EXPECT_EQ(big->orbNotifieeCount(), 0u);
}

// A directory watcher that ignores the loop's whole-directory replay, and a clock's timer.
struct DirWatcherInputs {
  Ptr<Orb::Dir const> dir;
  Ptr<Orb::Clock const> clock;
  Journal* journal = nullptr;
  bool operator==(DirWatcherInputs const&) const = default;
};

struct DirWatcher
    : Orb::StateMachine<DirWatcher, DirWatcherInputs,
                        Orb::Watch<&DirWatcherInputs::dir, Orb::Dir::kEntityPtrAttr, Orb::kIgnoresLoopReplay>,
                        Orb::Watch<&DirWatcherInputs::clock>> {
  using StateMachine::StateMachine;
  ~DirWatcher() override { orbTearDown(); }
  // Makes the timer a part of the machine. It is not bound through the inputs, so the test binds
  // it to a clock itself, and does so again when the clock input is replaced.
  auto orbParts() { return std::tie(beat_); }
  void handleEntityPtr(Orb::Name const& n) { in_.journal->push_back("entry " + n.stringValue()); }
  void handleEntityPtr() { in_.journal->push_back("entries"); }
  void handleTime() { in_.journal->push_back("time"); }
  void handleBeat() { in_.journal->push_back("beat"); }
  Orb::ReactorSlot<Orb::Timer<&DirWatcher::handleBeat>> beat_;
};

TEST_F(WatchTest, ADirectoryWatcherCanIgnoreTheLoopsReplayAndTimersRunTheirHandler) {
  Ptr<Orb::Dir> const dir{new Orb::Dir("d")};
  dir->entityIs("e", "Orb::Dir");
  auto const clock = Orb::activityManager()->config()->clock();
  auto const sm = Orb::make<DirWatcher>(DirWatcherInputs{.dir = dir, .clock = clock, .journal = &journal});
  // Armed after the machine has bound its own clock input. Both timers are due at once and ties go
  // by arming order, which is why "time" comes before "beat" below.
  sm->beat_.is(clock, sm.ptr());
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(taken(), (Journal{"time", "beat"}));  // new timers are due at once; the directory replay unheard
  dir->entityIs("f", "Orb::Dir");
  EXPECT_EQ(taken(), Journal{"entry f"});
  sm->inputIs<&DirWatcherInputs::dir>(Ptr<Orb::Dir const>(new Orb::Dir("other")));
  // Only the loop's replay is ignored: the rebinding's own replay of the declared attribute still
  // arrives, through the handler that takes no name.
  EXPECT_EQ(taken(), Journal{"entries"});
  Ptr<Orb::Clock const> const other{new Orb::Clock("other")};
  sm->inputIs<&DirWatcherInputs::clock>(other);
  sm->beat_.is(other, sm.ptr());
  // Both handlers have already run when the two calls return, without the loop; running it
  // afterwards adds nothing.
  EXPECT_EQ(taken(), (Journal{"time", "beat"}));
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(taken(), Journal{});
}

// The parts follow the watched inputs, unless the machine places one of them itself. The child notes, when
// switched off, whether the host still has its reactor on.
struct Leaf : Orb::StateMachine<Leaf> {
  struct Inputs {
    Ptr<Host const> host;
    Journal* journal;
    bool operator==(Inputs const&) const = default;
  };
  explicit Leaf(Inputs const& i) : in(i) {}
  Inputs const& inputs() const { return in; }
  void hasNotificationActiveIs(bool on) override {
    // Tested before the base call, while hasNotificationActive() still gives the old state: only a
    // change from on to off is noted, and the count is taken before this machine switches
    // anything.
    if (!on && hasNotificationActive())
      in.journal->push_back("host heard " + std::to_string(in.host->orbNotifieeCount()));
    StateMachine::hasNotificationActiveIs(on);
  }
  Inputs in;
};

template <bool kLeafFirst>
struct Ordered : Orb::StateMachine<Ordered<kLeafFirst>, WatcherInputs, Orb::Watch<&WatcherInputs::host>> {
  using Base = Orb::StateMachine<Ordered<kLeafFirst>, WatcherInputs, Orb::Watch<&WatcherInputs::host>>;
  using Base::Base;
  // The base class depends on kLeafFirst, so its members are found only when named through
  // `this->`.
  ~Ordered() override { this->orbTearDown(); }
  // Listing the watched host after leaf_ makes the leaf go first when the machine is switched off.
  // When only leaf_ is listed, the host's reactor keeps its default place ahead of the parts.
  auto orbParts() {
    if constexpr (kLeafFirst)
      return std::tie(leaf_, this->template orbWatched<&WatcherInputs::host>());
    else
      return std::tie(leaf_);
  }
  Orb::ChildSlot<Leaf> leaf_;
};

TEST_F(WatchTest, TheWatchedInputsComeFirstUnlessTheMachinePlacesThem) {
  auto const first = Orb::make<Ordered<false>>(inputs());
  first->leaf_.is(Leaf::Inputs{Ptr<Host const>(host), &journal});
  first->hasNotificationActiveIs(false);
  // The host's reactor was switched off before the leaf, so the leaf counts none.
  EXPECT_EQ(taken(), Journal{"host heard 0"});
  auto const leafFirst = Orb::make<Ordered<true>>(inputs());
  leafFirst->leaf_.is(Leaf::Inputs{Ptr<Host const>(host), &journal});
  leafFirst->hasNotificationActiveIs(false);
  // The leaf goes first here and still counts the reactor of leafFirst. The machine `first` also
  // watches this host but stays switched off; otherwise the count would be 2.
  EXPECT_EQ(taken(), Journal{"host heard 1"});
  leafFirst->hasNotificationActiveIs(true);
  // Switching on again restores the one reactor of leafFirst.
  EXPECT_EQ(host->orbNotifieeCount(), 1u);
}

}  // namespace
