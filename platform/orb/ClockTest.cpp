/*
 * Checks how clock reactors are armed, ordered, disarmed and fired by the loop. The fixture starts
 * a loop in virtual time at 1000; tests bind Timer reactors to a clock, arm them through
 * timeMinIs, move time with advanceBy or advanceTo and compare what the reactors recorded. A new
 * reactor fires once without being armed, so many tests first run the loop until idle to get that
 * firing out of the way. The last tests switch to real time and measure against the steady clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Clock.h"
#include "platform/orb/TestLoop.h"

namespace {

using Orb::Clock;
using Orb::Ptr;

constexpr double kStart = 1000.0;

// Records each firing: the time it saw and the wake-up time it read inside onTime.
struct Timer : Clock::NotifieeConst {
  explicit Timer(Ptr<Clock const> const& c, std::string name = "", std::vector<std::string>* firings = nullptr)
      : NotifieeConst(c), label(std::move(name)), order(firings) {}
  void onTime() override {
    firedAt.push_back(Orb::now());
    // Expected to read kNever, because the clock disarms a reactor before calling it; a time set
    // by the handler therefore survives the return.
    timeMinInOnTime = timeMin();
    if (order) order->push_back(label);
    // Runs last, so the firing is already on record when the action rearms this timer or destroys
    // another one.
    if (action) action(*this);
  }
  std::string label;
  std::vector<std::string>* order;
  std::vector<double> firedAt;
  double timeMinInOnTime = 0.0;
  std::function<void(Timer&)> action;
};

struct ClockTest : ::testing::Test {
  // Declared first because members are built in order: the loop and its clock are fetched only
  // once the test loop is in place.
  Orb::TestLoop testLoop{kStart};
  Orb::ActivityManager* loop = Orb::activityManager();
  Ptr<Clock const> clock = loop->config()->clock();
};

TEST_F(ClockTest, NewReactorFiresOnceAtTheNextPassThenReadsNever) {
  Ptr<Timer> t(new Timer(clock));
  // Zero lies before the loop's start time, so the reactor is due from the beginning.
  EXPECT_EQ(t->timeMin(), 0.0);
  EXPECT_TRUE(t->firedAt.empty()) << "construction runs no handler";
  loop->runUntilIdle();
  EXPECT_EQ(t->firedAt, std::vector<double>{kStart});
  EXPECT_EQ(t->timeMinInOnTime, Clock::kNever);
  EXPECT_EQ(t->timeMin(), Clock::kNever);
  loop->advanceBy(1e6);
  EXPECT_EQ(t->firedAt.size(), 1u);
}

TEST_F(ClockTest, OnTimeMayRearmAndEachFiringSeesItsOwnTime) {
  Ptr<Timer> t(new Timer(clock));
  t->action = [](Timer& self) { self.timeMinIs(Orb::now() + 5.0); };
  // A single advance stops at each due time, or the handlers would all read 1016. The firing at
  // 1015 arms 1020, which lies past the target and stays armed.
  loop->advanceTo(kStart + 16.0);
  EXPECT_EQ(t->firedAt, (std::vector<double>{kStart, kStart + 5, kStart + 10, kStart + 15}));
  EXPECT_EQ(t->timeMin(), kStart + 20);
  EXPECT_EQ(Orb::now(), kStart + 16.0);
}

TEST_F(ClockTest, EqualTimesFireInArmingOrder) {
  std::vector<std::string> order;
  Ptr<Timer> a(new Timer(clock, "a", &order)), b(new Timer(clock, "b", &order)), c(new Timer(clock, "c", &order));
  loop->runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  order.clear();
  b->timeMinIs(kStart + 1);
  c->timeMinIs(kStart + 1);
  // The arming order is now b, c, a. The next call changes nothing and the two for b move it to
  // the end, giving c, a, b.
  a->timeMinIs(kStart + 1);
  c->timeMinIs(kStart + 1);  // the same time again keeps its place
  b->timeMinIs(kStart + 2);
  b->timeMinIs(kStart + 1);  // another time and back: armed last
  loop->advanceBy(1);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(ClockTest, ThousandsOfReactorsFireInTimeThenArmingOrder) {
  constexpr int kCount = 3000;
  std::vector<std::string> order;
  std::vector<Ptr<Timer>> timers;
  for (int i = 0; i < kCount; ++i) timers.emplace_back(new Timer(clock, std::to_string(i), &order));
  loop->runUntilIdle();
  order.clear();
  // Model: reactor -> (time, arming number).
  std::map<int, std::pair<double, int>> model;
  int seq = 0;
  std::mt19937 random(7);
  for (int op = 0; op < 4 * kCount; ++op) {
    int const i = static_cast<int>(random() % kCount);
    if (!timers[i]) continue;
    unsigned const kind = random() % 20;
    if (kind == 0) {
      timers[i] = nullptr;
      model.erase(i);
    } else if (kind < 3) {
      timers[i]->timeMinIs(Clock::kNever);
      // Forgetting the entry means that arming again takes a new number, even for the time it had
      // before.
      model.erase(i);
    } else {
      // Gives 100 possible times from 1001 to 1050.5, all within the advance of 100 below. Halves
      // are exact in binary, so equal times compare equal.
      double const when = kStart + 1 + static_cast<int>(random() % 100) * 0.5;  // many ties
      auto it = model.find(i);
      // Only a changed time takes a new number, as repeating the same time keeps the reactor's
      // place.
      if (it == model.end() || it->second.first != when) model[i] = {when, seq++};
      timers[i]->timeMinIs(when);
    }
  }
  std::vector<std::pair<std::pair<double, int>, std::string>> expected;
  for (auto const& [i, key] : model) expected.push_back({key, std::to_string(i)});
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> labels;
  for (auto const& e : expected) labels.push_back(e.second);
  loop->advanceBy(100);
  EXPECT_EQ(order, labels);
}

TEST_F(ClockTest, DestroyedReactorNeverFires) {
  std::vector<std::string> order;
  Ptr<Timer> first(new Timer(clock, "first", &order));
  Ptr<Timer> second(new Timer(clock, "second", &order));
  Ptr<Timer> third(new Timer(clock, "third", &order));
  // Drops the only reference to second while it is due in the same pass, so the pass has to notice
  // reactors that vanish midway.
  first->action = [&](Timer&) { second = nullptr; };
  third = nullptr;
  loop->runUntilIdle();
  EXPECT_EQ(order, std::vector<std::string>{"first"});
}

// One way to keep a reactor from being told, and its undoing. The on step takes the clock because
// the unbound case needs something to bind to again.
struct Delivery {
  char const* name;
  std::function<void(Timer&)> off;
  std::function<void(Timer&, Ptr<Clock const> const&)> on;
};

TEST_F(ClockTest, ReactorThatCannotBeToldStaysArmedUntilItCanAgain) {
  std::vector<Delivery> const cases = {
      {"notifications off", [](Timer& t) { t.hasNotificationActiveIs(false); },
       [](Timer& t, auto const&) { t.hasNotificationActiveIs(true); }},
      {"unregistered", [](Timer& t) { t.isRegisteredNotifieeIs(false); },
       [](Timer& t, auto const&) { t.isRegisteredNotifieeIs(true); }},
      {"zombie", [](Timer& t) { t.orbDoZombieReactors(true); },
       [](Timer& t, auto const&) { t.orbDoZombieReactors(false); }},
      {"unbound", [](Timer& t) { t.notifierIs(nullptr); }, [](Timer& t, auto const& c) { t.notifierIs(c); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Ptr<Timer> t(new Timer(clock));
    loop->runUntilIdle();
    // Relative to the current time, since the loop runs on from case to case: 1001, 1006, 1011,
    // 1016.
    double const armed = Orb::now() + 1;
    t->timeMinIs(armed);
    c.off(*t);
    loop->advanceBy(5);
    EXPECT_EQ(t->firedAt.size(), 1u);
    // The time has passed without a firing, yet it is kept and not replaced by kNever; that is
    // what lets the reactor fire late.
    EXPECT_EQ(t->timeMin(), armed);
    c.on(*t, clock);
    EXPECT_EQ(t->firedAt.size(), 1u) << "it fires at a pass, not inside the switch";
    loop->runUntilIdle();
    EXPECT_EQ(t->firedAt.size(), 2u);
    EXPECT_EQ(t->timeMin(), Clock::kNever);
  }
}

TEST_F(ClockTest, RebindingToAnotherClockKeepsTheArmedTime) {
  Ptr<Clock const> other(new Clock("other"));
  Ptr<Timer> t(new Timer(clock));
  loop->runUntilIdle();
  t->timeMinIs(kStart + 5);
  t->notifierIs(clock);
  t->notifierIs(other);
  EXPECT_EQ(t->notifier(), other);
  EXPECT_EQ(t->timeMin(), kStart + 5);
  loop->advanceBy(4);
  EXPECT_EQ(t->firedAt.size(), 1u);
  loop->advanceBy(1);
  EXPECT_EQ(t->firedAt.size(), 2u);
}

TEST_F(ClockTest, NanDisarms) {
  Ptr<Timer> t(new Timer(clock));
  // Set before the first pass, so it also cancels the firing a new reactor has coming. NaN
  // compares false with every number and could not be ordered among armed times.
  t->timeMinIs(std::nan(""));
  EXPECT_EQ(t->timeMin(), Clock::kNever);
  loop->advanceBy(10);
  EXPECT_TRUE(t->firedAt.empty());
}

TEST_F(ClockTest, EveryClockReadsTheLoopTime) {
  Ptr<Clock const> other(new Clock("other"));
  loop->advanceBy(2.5);
  EXPECT_EQ(Orb::now(), kStart + 2.5);
  EXPECT_EQ(clock->now(), kStart + 2.5);
  EXPECT_EQ(other->now(), kStart + 2.5);
  EXPECT_EQ(clock->attributeString(Clock::kNowAttr), "now");
}

TEST_F(ClockTest, RealTimeIsWallClockSeconds) {
  loop->resetForTest(false);
  // std::time drops the fraction, which alone can make the two differ by almost a second.
  EXPECT_NEAR(Orb::now(), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST_F(ClockTest, RealTimeWaitEndsAtTheNextTimerAndNeverBeforeIt) {
  loop->resetForTest(false);
  Ptr<Timer> t(new Timer(clock));
  loop->runUntilIdle();
  double const armed = Orb::now() + 0.02;
  t->timeMinIs(armed);
  auto const started = std::chrono::steady_clock::now();
  // The first firing came from construction, so the second is the armed one. The time limit ends
  // the loop if it never comes.
  while (t->firedAt.size() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
    loop->runOnce(10.0);
  ASSERT_EQ(t->firedAt.size(), 2u);
  EXPECT_GE(t->firedAt[1], armed);
  // Generous beside the 0.02 s armed, yet below the 10 s passed to runOnce, so a wait that sleeps
  // through the timer fails.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// A test aid: the clock runs ten times as fast as real time, and so do the waits for its timers.
TEST_F(ClockTest, ScaledRealTimeRunsThatManyTimesAsFastAndSoDoTheWaits) {
  loop->resetForTest(false);
  loop->timeScaleIs(10.0);
  EXPECT_NEAR(Orb::now(), static_cast<double>(std::time(nullptr)), 2.0);  // it goes on from real time
  EXPECT_EQ(loop->timeScale(), 10.0);
  EXPECT_EQ(Orb::clockSeconds(3.0), 30.0);
  EXPECT_EQ(Orb::realSeconds(30.0), 3.0);

  auto const realStart = std::chrono::steady_clock::now();
  double const clockStart = Orb::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double const clockRan = Orb::now() - clockStart;
  // Measured rather than taken as 100 ms, since sleep_for may sleep longer.
  double const realRan = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  EXPECT_NEAR(clockRan / realRan, 10.0, 1.0);

  Ptr<Timer> t(new Timer(clock));
  loop->runUntilIdle();
  double const armed = Orb::now() + 2.0;
  t->timeMinIs(armed);
  auto const started = std::chrono::steady_clock::now();
  while (t->firedAt.size() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
    loop->runOnce(10.0);
  ASSERT_EQ(t->firedAt.size(), 2u);
  EXPECT_GE(t->firedAt[1], armed);
  // A fifth of a second, not two.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));

  // Tests in virtual time keep their own pace.
  loop->resetForTest(true, kStart);
  // The reset alone brings the scale back to 1.
  EXPECT_EQ(loop->timeScale(), 1.0);
  EXPECT_EQ(Orb::clockSeconds(3.0), 3.0);
}

}  // namespace
