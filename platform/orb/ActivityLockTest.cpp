/*
 * Checks the error numbers of the activity lock and that a failed call leaves the lock's state as
 * it was, which each test shows by the calls that follow.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/orb/ActivityLock.h"

namespace {

using Orb::ActivityLock;

TEST(ActivityLockTest, HolderRelockingGetsEdeadlk) {
  ActivityLock lock;
  EXPECT_EQ(lock.lock(), 0);
  // The refused relock adds no second hold: one unlock releases the lock, and the next gets EPERM.
  EXPECT_EQ(lock.lock(), EDEADLK);
  EXPECT_EQ(lock.unlock(), 0);
  EXPECT_EQ(lock.unlock(), EPERM);
}

TEST(ActivityLockTest, AnotherThreadCannotReleaseIt) {
  ActivityLock lock;
  ASSERT_EQ(lock.lock(), 0);
  int fromOther = 0;
  // join makes the result ready to read.
  std::thread([&] { fromOther = lock.unlock(); }).join();
  EXPECT_EQ(fromOther, EPERM);
  EXPECT_EQ(lock.unlock(), 0);
}

TEST(ActivityLockTest, InjectedFailureHitsOneCallAndLeavesTheMutexAlone) {
  ActivityLock lock;
  lock.failNextIs(EAGAIN);
  EXPECT_EQ(lock.lock(), EAGAIN);
  EXPECT_EQ(lock.lock(), 0) << "the failed call did not take it";
  lock.failNextIs(EINVAL);
  EXPECT_EQ(lock.unlock(), EINVAL);
  EXPECT_EQ(lock.lock(), EDEADLK) << "the failed call did not release it";
  EXPECT_EQ(lock.unlock(), 0);
}

TEST(ActivityLockTest, AnchorGivesTheOneProcessLockWithItsFlag) {
  ActivityLock* lock = Orb::ActivityLockAnchor::lock();
  EXPECT_EQ(Orb::ActivityLockAnchor::lock(), lock);
  bool const saved = lock->flag();
  lock->flagIs(!saved);
  EXPECT_EQ(Orb::ActivityLockAnchor::lock()->flag(), !saved);
  // The lock is shared by the whole process, so later tests need the old flag back.
  lock->flagIs(saved);
  ASSERT_EQ(lock->lock(), 0);
  EXPECT_EQ(lock->lock(), EDEADLK);
  EXPECT_EQ(lock->unlock(), 0);
}

}  // namespace
