// The state-machine base: switching, zombie state and teardown over a machine's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/orb/SampleModel.h"
#include "platform/orb/StateMachine.h"

namespace {

using Orb::Ptr;
using Sample::Host;
using Journal = std::vector<std::string>;

// A part that journals what its owner does to it.
struct Leaf : Orb::StateMachine<Leaf> {
  struct Inputs {
    Orb::Input<"name", Orb::Name> name;
    Orb::Input<"journal", Journal*> journal;
    // The defaulted comparison covers the journal pointer as well as the name.
    bool operator==(Inputs const&) const = default;
  };
  explicit Leaf(Inputs const& i) : in(i) {}
  // Writes through the journal pointer on the way out, so the journal must outlive every leaf.
  ~Leaf() override { note("gone"); }
  Inputs const& inputs() const { return in; }
  // The empty tuple gives eachPart nothing to visit, so switching a leaf touches only the leaf
  // itself.
  auto orbParts() { return std::tie(); }
  void hasNotificationActiveIs(bool on) override {
    // Noted before the base call, because afterwards the flag already equals `on` and a change
    // could no longer be told from a repeat.
    if (on != hasNotificationActive()) note(on ? "on" : "off");
    StateMachine::hasNotificationActiveIs(on);
  }
  void note(char const* what) { in.journal->push_back(in.name.value.stringValue() + " " + what); }
  Inputs in;
};

// Declared ahead because the reactor takes its owner type as a template argument, while the
// machine in turn holds the reactor in a slot.
struct Machine;

struct OrbHost : Orb::Reactor<Machine, Host::NotifieeConst> {
  using Reactor::Reactor;
  void onLabel() override;
  void hasNotificationActiveIs(bool on) override {
    if (on != hasNotificationActive()) journal->push_back(on ? "reactor on" : "reactor off");
    Reactor::hasNotificationActiveIs(on);
  }
  void orbDoZombieReactors(bool on) override {
    if (on != orbMarkedForDeletion()) journal->push_back(on ? "reactor zombie" : "reactor alive");
    Reactor::orbDoZombieReactors(on);
  }
  // Set by hostIs once the slot has its reactor. Each change of switching or zombie state writes
  // through it, so it must be set before the first one.
  Journal* journal = nullptr;
};

struct Machine : Orb::StateMachine<Machine> {
  explicit Machine(Journal* j) : journal(j) {}
  // Torn down here, while the parts are still alive. In the base destructor they would already be
  // destroyed, and derived() would refer to an object that is gone.
  ~Machine() override { orbTearDown(); }
  // The journals the tests expect follow this order: reactor, single child, keyed children.
  auto orbParts() { return std::tie(orbHost_, single_, keyed_); }

  void hostIs(Ptr<Host const> const& h) {
    orbHost_.is(h, this);
    if (orbHost_) orbHost_->journal = journal;
  }
  void singleIs(Orb::Name const& n) { single_.is(Leaf::Inputs{.name = n, .journal = journal}); }
  void keyedIs(Orb::Name const& n) { keyed_.is(n, Leaf::Inputs{.name = n, .journal = journal}); }
  void handleLabel() { journal->push_back("handleLabel"); }

  Journal* journal;
  Orb::ReactorSlot<OrbHost> orbHost_;
  Orb::ChildSlot<Leaf> single_;
  Orb::ChildMap<Orb::Name, Leaf> keyed_;
};

// Defined after Machine because the lambda calls one of its members, which needs the complete
// type.
void OrbHost::onLabel() {
  forward([](Machine& sm) { sm.handleLabel(); });
}

struct StateMachineTest : ::testing::Test {
  StateMachineTest() {
    machine->hostIs(host);
    machine->singleIs("single");
    machine->keyedIs("a");
    machine->keyedIs("b");
    // Drops what building and binding the machine noted, so that a test sees just the effects of
    // its own steps.
    journal.clear();
  }
  // Declared first so that it is destroyed last: the machine and its children still write to it
  // while they are torn down.
  Journal journal;
  Ptr<Host> host{new Host("h")};
  Ptr<Machine> machine{Orb::make<Machine>(&journal)};
};

TEST_F(StateMachineTest, SwitchingRunsThePartsInTheirOrderOnlyOnAChange) {
  struct Case {
    std::vector<bool> steps;
    Journal expected;
  };
  Journal const off{"reactor off", "single off", "a off", "b off"};
  Journal const on{"reactor on", "single on", "a on", "b on"};
  // The machine is already on, so {true} notes nothing, and in {false, false} the second step
  // meets an unchanged flag and adds nothing.
  for (Case const& c : std::vector<Case>{{{true}, {}}, {{false}, off}, {{false, false}, off}, {{false, true}, {}}}) {
    journal.clear();
    for (bool step : c.steps) machine->hasNotificationActiveIs(step);
    Journal expected = c.expected;
    // The {false, true} row leaves its expectation empty and gets it here: the four off entries,
    // then the four on entries, eight in all. {false, false} has equal steps and keeps `off`.
    if (c.steps.size() == 2 && c.steps[0] != c.steps[1]) {
      expected = off;
      expected.insert(expected.end(), on.begin(), on.end());
    }
    EXPECT_EQ(journal, expected);
    // Switches the machine back on for the next row; what this notes is cleared at the top of the
    // loop.
    machine->hasNotificationActiveIs(true);
  }
}

TEST_F(StateMachineTest, ZombieStateReachesTheReactorsNotTheChildrenAndStopsForwarding) {
  machine->orbDoZombieReactors(true);
  Journal const zombie{"reactor zombie", "reactor off"};  // a zombie reactor also stops listening
  EXPECT_EQ(journal, zombie);
  EXPECT_TRUE(machine->orbMarkedForDeletion());
  host->labelIs("x");
  EXPECT_EQ(journal, zombie);
  // Coming back alive also switches the reactor on again, so label y reaches the machine. Label x
  // is not delivered late: handleLabel appears once.
  machine->orbDoZombieReactors(false);
  host->labelIs("y");
  EXPECT_EQ(journal, (Journal{"reactor zombie", "reactor off", "reactor alive", "reactor on", "handleLabel"}));
}

TEST_F(StateMachineTest, TeardownCutsTheReactorAndRemovesTheChildrenInOrder) {
  // This second Ptr keeps the reactor alive past its machine, so that its owner pointer can still
  // be read after the teardown.
  Ptr<OrbHost> const reactor = machine->orbHost_.reactor();
  machine = nullptr;
  // The single child is switched off before it goes, while the keyed ones go without an off entry.
  EXPECT_EQ(journal, (Journal{"reactor zombie", "reactor off", "single off", "single gone", "a gone", "b gone"}));
  EXPECT_EQ(reactor->owner(), nullptr);
}

// A machine that only holds an input: its reactor stays off the input's list, however it is switched or bound.
struct Holder : Orb::StateMachine<Holder> {
  struct OrbHeld : Orb::HoldingReactor<Holder, Host::NotifieeConst> {
    using HoldingReactor::HoldingReactor;
  };
  ~Holder() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbHeld_); }
  Orb::ReactorSlot<OrbHeld> orbHeld_;
};

TEST(HoldingReactorTest, HoldsItsInputWithoutListening) {
  Ptr<Host> const first{new Host("h1")};
  Ptr<Host> const second{new Host("h2")};
  auto const holder = Orb::make<Holder>();
  holder->orbHeld_.is(first, holder.ptr());
  EXPECT_EQ(holder->orbHeld_.notifier(), first);
  EXPECT_EQ(first->orbNotifieeCount(), 0u);
  // Switching on again is where a listening reactor would join the host's list, so the count is
  // checked after the full round.
  holder->hasNotificationActiveIs(false);
  holder->hasNotificationActiveIs(true);
  EXPECT_EQ(first->orbNotifieeCount(), 0u);
  holder->orbHeld_.is(second, holder.ptr());
  EXPECT_EQ(holder->orbHeld_.notifier(), second);
  EXPECT_EQ(second->orbNotifieeCount(), 0u);
}

}  // namespace
