/*
 * Runs the activity loop: one thread waits in the poller, then works through replays, descriptor
 * handlers, posted tasks and due timers. Other threads reach it through post() and stop(), which
 * wake the poller, and through now(), which reads atomics. Each step of waiting and firing takes
 * its time from now(), so real, scaled and virtual time go through the same pass. In virtual time
 * the clock stands still until advanceTo() moves it from one timer to the next.
 */
#include "platform/orb/ActivityManager.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/orb/ErrorLines.h"
#include "platform/orb/Exit.h"
#include "platform/orb/FreeMemory.h"
#include "platform/orb/Notifiee.h"

namespace Orb {

namespace {

// A loop that re-arms work for the current time on every pass would never be idle.
constexpr unsigned kMaxIdlePasses = 100000;
// A pass this long did large work (an inventory applied, a state file written whole, a large answer built)
// and may have freed much: that goes back to the system. At rest passes are far shorter.
constexpr std::chrono::milliseconds kLongPass{100};

double realNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

ActivityManager::ActivityManager() : config_(Ptr<Clock const>(new Clock("clock"))) {}

double ActivityManager::now() const {
  if (virtualTime()) return virtualNow_.load(std::memory_order_acquire);
  double const real = realNow();
  double const scale = scale_.load(std::memory_order_acquire);
  if (scale == 1.0) return real;
  double const from = scaledFrom_.load(std::memory_order_acquire);
  // Faster time is counted from the moment the scale was set, so the clock does not jump there. At
  // scale 10, 3 real seconds later it reads `from` + 30.
  return from + (real - from) * scale;
}

void ActivityManager::timeScaleIs(double scale) {
  GW_ASSERT(!virtualTime() && scale > 0.0, "A time scale is for a positive pace of real time.");
  // Stored before the scale: a thread that sees the new scale then also sees the start that
  // belongs to it.
  scaledFrom_.store(realNow(), std::memory_order_release);
  scale_.store(scale, std::memory_order_release);
}

double ActivityManager::timeScale() const { return virtualTime() ? 1.0 : scale_.load(std::memory_order_acquire); }

void ActivityManager::post(std::function<void()> task) {
  if (task && posts_.push(std::move(task))) poller_.wake();
}

void ActivityManager::fdWatchIs(int fd, std::function<void()> onReadable) {
  poller_.watchIs(fd, Poller::Event::readable, std::move(onReadable));
}

void ActivityManager::fdWriteWatchIs(int fd, std::function<void()> onWritable) {
  poller_.watchIs(fd, Poller::Event::writable, std::move(onWritable));
}

void ActivityManager::fdWatchDel(int fd) { poller_.watchDel(fd); }

void ActivityManager::run() {
  while (!stopRequested_.exchange(false)) runOnce(-1.0);
}

void ActivityManager::stop() {
  stopRequested_ = true;
  // The flag is set first, so the pass this wakes finds it when run() looks again.
  poller_.wake();
}

bool ActivityManager::workPending() const {
  return NotifieeBase::orbReplaysPending() || !posts_.empty() || timers_.due(now());
}

double ActivityManager::waitFor(double timeout) const {
  if (workPending() || stopRequested_) return 0.0;
  if (virtualTime()) return timeout;
  double const next = timers_.nextTime();
  if (next == Clock::kNever) return timeout;
  // Timers are armed in clock time but the poller waits in real time: 30 clock seconds at scale 10
  // are a wait of 3.
  double const untilNext = std::max(0.0, next - now()) / timeScale();
  return timeout < 0 ? untilNext : std::min(timeout, untilNext);
}

bool ActivityManager::runOnce(double timeout) {
  poller_.wait(waitFor(timeout));
  // Taken after the wait, so a long idle wait does not count as a long pass.
  auto const start = std::chrono::steady_clock::now();
  ErrorLinesHeld const lines;
  // Asked before the replays run, since afterwards it would no longer tell whether there were any.
  bool const replays = NotifieeBase::orbReplaysPending();
  NotifieeBase::orbRunReplays();
  std::size_t ran = poller_.dispatch();
  ran += posts_.runQueued();
  // The time is read again here, so timers that came due while the handlers ran fire in this pass.
  ran += timers_.fireDue(now());
  if (std::chrono::steady_clock::now() - start >= kLongPass) freeMemoryGiveBack();
  return replays || ran != 0;
}

void ActivityManager::runUntilIdle() {
  for (unsigned passes = 0; runOnce(0.0);)
    GW_ASSERT(++passes < kMaxIdlePasses, "The activity loop does not become idle.");
}

void ActivityManager::virtualTimeIs(bool on, double start) {
  // The time goes before the mode, so a thread that sees virtual time switched on does not read an
  // older value.
  virtualNow_.store(start, std::memory_order_release);
  virtual_.store(on, std::memory_order_release);
}

void ActivityManager::advanceTo(double t) {
  GW_ASSERT(virtualTime(), "Time can only be advanced in virtual time.");
  runUntilIdle();
  // After a pass that left nothing to do, every armed time lies ahead.
  for (double next; (next = timers_.nextTime()) <= t;) {
    // The clock stops at each timer's own time, and the passes there may arm new timers, which the
    // loop condition then finds. The maximum keeps the clock from going back.
    virtualNow_.store(std::max(next, virtualNow_.load()), std::memory_order_release);
    runUntilIdle();
  }
  // Covers the stretch after the last timer; a `t` in the past leaves the clock where it is.
  virtualNow_.store(std::max(t, virtualNow_.load()), std::memory_order_release);
  runUntilIdle();
}

void ActivityManager::advanceBy(double dt) { advanceTo(now() + dt); }

void ActivityManager::resetForTest(bool virtualTime, double start) {
  posts_.clear();
  poller_.clear();
  timers_.clear();
  stopRequested_ = false;
  scale_.store(1.0, std::memory_order_release);
  virtualTimeIs(virtualTime, start);
}

ActivityManager* activityManager() {
  static ActivityManager* const loop = new ActivityManager;
  return loop;
}

}  // namespace Orb
