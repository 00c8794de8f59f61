/*
 * Keeps armed timers in one heap and due timers that cannot be told yet in another. Each timer
 * carries its own time, arming number, slot and parked flag, so it can be taken out of the middle
 * of its heap without a search. A firing pass first returns the parked timers that can be told to
 * the armed heap, then takes due ones off the top and either parks or calls them. The heaps hold
 * plain pointers, so a timer must leave the queue before it is destroyed.
 */
#include "platform/orb/TimerQueue.h"

#include <cmath>

namespace Orb {

void TimerQueue::arm(Timer& t, double when) {
  if (std::isnan(when) || when == Clock::kNever) {
    disarm(t);
    return;
  }
  if (t.timerSlot_ != Timer::kNoSlot) {
    // The same time again keeps the reactor's place among equal times.
    if (when == t.timeMin_) return;
    // Must come before the fields below change: the heap is ordered by them, and timerParked_
    // still tells which heap holds the timer.
    heapOf(t).erase(&t);
  }
  t.timeMin_ = when;
  t.timerSeq_ = ++seq_;
  t.timerParked_ = false;
  armed_.push(&t);
}

void TimerQueue::disarm(Timer& t) {
  if (t.timerSlot_ != Timer::kNoSlot) heapOf(t).erase(&t);
  t.timerParked_ = false;
  t.timeMin_ = Clock::kNever;
}

double TimerQueue::nextTime() const {
  Timer const* t = armed_.top();
  return t ? t->timeMin_ : Clock::kNever;
}

bool TimerQueue::due(double now) const {
  if (nextTime() <= now) return true;
  for (Timer const* t : parked_.items())
    if (deliverable(*t)) return true;
  return false;
}

std::size_t TimerQueue::fireDue(double now) {
  // Parked reactors that can be told again go back in line at their old place.
  std::vector<Timer*> back;
  // Collected first, because moving a timer changes the very items being walked.
  for (Timer* t : parked_.items())
    if (deliverable(*t)) back.push_back(t);
  for (Timer* t : back) {
    parked_.erase(t);
    t->timerParked_ = false;
    armed_.push(t);
  }
  // Reactors armed by the handlers below, even for now, wait for the next pass.
  U64 const last = seq_;
  std::size_t fired = 0;
  while (Timer* t = armed_.top()) {
    if (t->timeMin_ > now || t->timerSeq_ > last) break;
    armed_.erase(t);
    if (!deliverable(*t)) {
      t->timerParked_ = true;
      parked_.push(t);
      continue;
    }
    // Cleared before the call, so that a time the handler arms for itself stands.
    t->timeMin_ = Clock::kNever;
    ++fired;
    t->onTime();
  }
  return fired;
}

void TimerQueue::clear() {
  for (Heap* h : {&armed_, &parked_}) {
    for (Timer* t : h->items()) {
      t->timerSlot_ = Timer::kNoSlot;
      t->timerParked_ = false;
      t->timeMin_ = Clock::kNever;
    }
    h->clear();
  }
}

bool TimerQueue::deliverable(Timer const& t) {
  return t.notifierEntity() && t.isRegisteredNotifiee() && t.hasNotificationActive() && !t.orbMarkedForDeletion();
}

bool TimerQueue::Heap::before(Timer const* a, Timer const* b) {
  if (a->timeMin_ != b->timeMin_) return a->timeMin_ < b->timeMin_;
  return a->timerSeq_ < b->timerSeq_;
}

void TimerQueue::Heap::place(std::size_t slot, Timer* t) {
  items_[slot] = t;
  t->timerSlot_ = slot;
}

void TimerQueue::Heap::push(Timer* t) {
  items_.push_back(t);
  t->timerSlot_ = items_.size() - 1;
  siftUp(t->timerSlot_);
}

void TimerQueue::Heap::erase(Timer* t) {
  std::size_t const slot = t->timerSlot_;
  t->timerSlot_ = Timer::kNoSlot;
  Timer* last = items_.back();
  items_.pop_back();
  if (last == t) return;
  // The last item fills the hole. It may come from another branch and belong above or below, so
  // both sifts run, the second from wherever the first left it. With times 1, 10, 2, 11, 12, 3,
  // erasing 11 puts 3 under 10, and it rises to slot 1.
  place(slot, last);
  siftUp(slot);
  siftDown(last->timerSlot_);
}

void TimerQueue::Heap::clear() { items_.clear(); }

void TimerQueue::Heap::siftUp(std::size_t slot) {
  Timer* t = items_[slot];
  while (slot > 0) {
    std::size_t const parent = (slot - 1) / 2;
    if (!before(t, items_[parent])) break;
    place(slot, items_[parent]);
    slot = parent;
  }
  place(slot, t);
}

void TimerQueue::Heap::siftDown(std::size_t slot) {
  Timer* t = items_[slot];
  std::size_t const n = items_.size();
  for (;;) {
    std::size_t child = 2 * slot + 1;
    if (child >= n) break;
    if (child + 1 < n && before(items_[child + 1], items_[child])) ++child;
    if (!before(items_[child], t)) break;
    place(slot, items_[child]);
    slot = child;
  }
  place(slot, t);
}

}  // namespace Orb
