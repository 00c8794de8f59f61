/*
 * Wraps an error-checking pthread mutex, so misuse comes back as an error number; an injected
 * error is returned before the mutex is touched.
 */
#include "platform/orb/ActivityLock.h"

#include "platform/orb/Exception.h"

namespace Orb {

ActivityLock::ActivityLock() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
  int const r = pthread_mutex_init(&mutex_, &attr);
  pthread_mutexattr_destroy(&attr);
  if (r != 0) throw ErrnoException(r, "Failed to create the activity lock");
}

ActivityLock::~ActivityLock() { pthread_mutex_destroy(&mutex_); }

int ActivityLock::lock() {
  if (int const err = injected()) return err;
  return pthread_mutex_lock(&mutex_);
}

int ActivityLock::unlock() {
  if (int const err = injected()) return err;
  return pthread_mutex_unlock(&mutex_);
}

ActivityLock* ActivityLockAnchor::lock() {
  // Allocated once and never deleted, so code still running at process exit can use it.
  static ActivityLock* const theLock = new ActivityLock;
  return theLock;
}

}  // namespace Orb
