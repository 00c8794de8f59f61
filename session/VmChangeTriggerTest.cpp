// The delayed VM-change trigger in virtual time: a burst of changes within a second gives one event,
// one second after its first change.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "session/SessionTestInputs.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;
using Times = std::vector<double>;

// When the trigger's generation id was written.
struct Increments : Event::Trigger::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  void onGenId() override { at.push_back(Orb::now()); }
  Times at;
};

struct VmChangeTriggerTest : ::testing::Test {
  SessionTest::Inputs inputs;
  Ptr<Increments> increments{new Increments(inputs.eventTrigger)};

  // From time 0, calls setTrigger at each time of `changes`, then lets the clock run on to `until`.
  Times run(Times const& changes, double until) {
    Orb::activityManager()->resetForTest(true, 0.0);
    increments->at.clear();
    auto const sm = inputs.session();
    for (double t : changes) {
      Orb::activityManager()->advanceTo(t);
      sm->setTrigger();
    }
    Orb::activityManager()->advanceTo(until);
    return increments->at;
  }
};

TEST_F(VmChangeTriggerTest, OneEventPerBurstOneSecondAfterItsFirstChange) {
  struct Case {
    Times changes;
    Times events;
  };
  Case const cases[] = {
      {{10.0, 10.3, 10.9}, {11.0}},
      {{10.0, 11.2}, {11.0, 12.2}},
      {{10.0, 10.5, 11.0, 11.5, 12.0, 12.5}, {11.0, 12.0, 13.0}},
      {{}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.changes.size());
    inputs.eventTrigger->genIdIs(0);
    EXPECT_EQ(run(c.changes, 20.0), c.events);
    EXPECT_EQ(inputs.eventTrigger->genId(), c.events.size());
  }
}

TEST_F(VmChangeTriggerTest, GenerationWrapsAroundAtU32) {
  inputs.eventTrigger->genIdIs(std::numeric_limits<Orb::U32>::max());
  run({5.0}, 7.0);
  EXPECT_EQ(inputs.eventTrigger->genId(), 0u);
}

TEST_F(VmChangeTriggerTest, TimerFiresWithoutATriggerEntityAndNothingArmsWithoutAClock) {
  inputs.eventTrigger = nullptr;
  auto sm = inputs.session();
  sm->setTrigger();
  EXPECT_EQ(sm->reactor<&GuestWatch::GuestWatchSessSmInputs::triggerClock>()->timeMin(), Orb::now() + 1);
  Orb::activityManager()->advanceTo(5.0);
  EXPECT_EQ(sm->reactor<&GuestWatch::GuestWatchSessSmInputs::triggerClock>()->timeMin(), Orb::Clock::kNever);

  inputs.clock = nullptr;
  sm = inputs.session();
  EXPECT_FALSE(sm->reactor<&GuestWatch::GuestWatchSessSmInputs::triggerClock>());
  sm->setTrigger();
  EXPECT_EQ(sm->inputs().triggerClock, nullptr);
}

TEST_F(VmChangeTriggerTest, RebindingTheClockRaisesAnEventAtOnce) {
  auto const sm = inputs.session();
  Orb::activityManager()->advanceTo(3.0);
  sm->setTrigger();
  Ptr<Orb::Clock const> const other(new Orb::Clock("other"));
  sm->inputIs<&GuestWatch::GuestWatchSessSmInputs::triggerClock>(other);
  EXPECT_EQ(increments->at, Times{3.0});
  // The armed time stays: the pending event still comes.
  Orb::activityManager()->advanceTo(10.0);
  EXPECT_EQ(increments->at, (Times{3.0, 4.0}));
}

}  // namespace
