#pragma once

#include <atomic>
#include <functional>

#include "platform/orb/Clock.h"
#include "platform/orb/Poller.h"
#include "platform/orb/PostQueue.h"
#include "platform/orb/TimerQueue.h"

namespace Orb {

class ActivityManagerConfig {
 public:
  explicit ActivityManagerConfig(Ptr<Clock const> clock) : clock_(std::move(clock)) {}
  Ptr<Clock const> const& clock() const { return clock_; }

 private:
  Ptr<Clock const> clock_;
};

// The one activity loop: every handler runs on the thread that runs it. A pass waits for work, then
// delivers the queued whole-collection replays, the handlers of readable descriptors, the posted tasks
// queued so far and the timers due, in that order. An exception from a handler leaves the pass and
// reaches the caller of run/runOnce; the loop stays usable.
//
// Real time: the wait ends at the next timer. Virtual time (tests): now only moves by advanceTo and
// advanceBy, a wait never blocks for timers, and worker threads may still post.
//
// A time scale (a test aid, set once at the start) makes the real-time clock run that many times as fast
// as real time: every period on it, and every wait for a timer, passes that many times sooner.
class ActivityManager {
 public:
  ActivityManager();
  ActivityManager(ActivityManager const&) = delete;
  ActivityManager& operator=(ActivityManager const&) = delete;

  ActivityManagerConfig const* config() const { return &config_; }
  // Thread-safe.
  double now() const;

  // Thread-safe; the task runs on the loop at its next pass.
  void post(std::function<void()> task);

  // `onReadable` runs on the loop while `fd` is readable, has hung up or failed; the handler reads.
  void fdWatchIs(int fd, std::function<void()> onReadable);
  // The same for writing: `onWritable` runs while `fd` can take data (or has hung up or failed). A
  // descriptor has one watch, for reading or for writing; either call replaces it.
  void fdWriteWatchIs(int fd, std::function<void()> onWritable);
  void fdWatchDel(int fd);

  // Passes until stop(); stop() before run() makes it return at once.
  void run();
  // Thread-safe.
  void stop();
  // One pass, waiting at most `timeout` seconds (negative: no limit) when nothing is to do at once.
  // Returns whether it ran anything.
  bool runOnce(double timeout);
  // Passes until one finds nothing to do at the current time.
  void runUntilIdle();

  // Real time only, before any timer is armed or worker thread started: from now on the clock runs `scale`
  // (> 0) times as fast as real time.
  void timeScaleIs(double scale);
  // How many times as fast as real time the clock runs: 1 unless set, and in virtual time.
  double timeScale() const;

  bool virtualTime() const { return virtual_.load(std::memory_order_acquire); }
  void virtualTimeIs(bool on, double start = 0.0);
  // Virtual time only: runs everything due up to `t` in time order, now reading each timer's time
  // while it fires, and ends with now = t.
  void advanceTo(double t);
  void advanceBy(double dt);

  // Tests share the process-wide loop: drops posted tasks, descriptor watches and armed timers (their
  // reactors read kNever), clears a pending stop, sets the time mode and the clock back to real time's
  // pace. Queued replays stay queued.
  void resetForTest(bool virtualTime = true, double start = 0.0);

 private:
  friend class Clock::NotifieeConst;
  TimerQueue& timers() { return timers_; }

  bool workPending() const;
  double waitFor(double timeout) const;

  ActivityManagerConfig config_;
  TimerQueue timers_;
  PostQueue posts_;
  Poller poller_;
  std::atomic<bool> virtual_{false};
  std::atomic<double> virtualNow_{0.0};
  // The real time from which the clock runs faster, and how many times.
  std::atomic<double> scaledFrom_{0.0};
  std::atomic<double> scale_{1.0};
  std::atomic<bool> stopRequested_{false};
};

// The process-wide loop. Never destroyed: worker threads may post until the process ends.
ActivityManager* activityManager();

}  // namespace Orb
