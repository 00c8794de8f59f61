#pragma once

#include <cstddef>
#include <vector>

#include "platform/orb/Clock.h"

namespace Orb {

// The loop's clock reactors ordered by wake-up time, ties by arming order. Arming and disarming cost
// O(log n). A reactor found due but not deliverable is parked (still armed) until it can be told.
// Loop thread only.
class TimerQueue {
 public:
  using Timer = Clock::NotifieeConst;

  // Arms `t` for `when`; kNever (or NaN) disarms it.
  void arm(Timer& t, double when);
  void disarm(Timer& t);

  // Earliest wake-up time of an armed, unparked reactor; kNever when there is none.
  double nextTime() const;
  // Whether a pass at `now` would fire something.
  bool due(double now) const;
  // Fires, in order, every reactor due at `now` that was armed before the call; returns how many fired.
  std::size_t fireDue(double now);
  // Forgets every reactor; each then reads kNever.
  void clear();

 private:
  // Binary min-heap by (wake-up time, arming order); each reactor knows its slot.
  class Heap {
   public:
    Timer* top() const { return items_.empty() ? nullptr : items_.front(); }
    std::vector<Timer*> const& items() const { return items_; }
    void push(Timer* t);
    void erase(Timer* t);
    void clear();

   private:
    static bool before(Timer const* a, Timer const* b);
    void place(std::size_t slot, Timer* t);
    void siftUp(std::size_t slot);
    void siftDown(std::size_t slot);

    std::vector<Timer*> items_;
  };

  static bool deliverable(Timer const& t);
  Heap& heapOf(Timer const& t) { return t.timerParked_ ? parked_ : armed_; }

  Heap armed_;
  Heap parked_;
  U64 seq_ = 0;
};

}  // namespace Orb
