#pragma once

#include <pthread.h>

#include <atomic>

namespace Orb {

// The framework's activity lock: an error-checking mutex with a flag beside it. lock() and unlock()
// return 0, EDEADLK when the calling thread already holds the lock, EPERM when it unlocks a lock it
// does not hold, or another error number.
class ActivityLock {
 public:
  ActivityLock();
  ~ActivityLock();
  ActivityLock(ActivityLock const&) = delete;
  ActivityLock& operator=(ActivityLock const&) = delete;

  int lock();
  int unlock();

  // Guarded by the lock; its meaning is the holder's.
  bool flag() const { return flag_; }
  void flagIs(bool on) { flag_ = on; }

  // Tests: the next lock() or unlock() returns `err` and leaves the mutex as it is.
  void failNextIs(int err) { failNext_.store(err); }

 private:
  int injected() { return failNext_.exchange(0); }

  pthread_mutex_t mutex_;
  bool flag_ = false;
  std::atomic<int> failNext_{0};
};

class ActivityLockAnchor {
 public:
  // The process-wide lock; never destroyed.
  static ActivityLock* lock();
};

}  // namespace Orb
