/*
 * Guards a task list with a mutex that is held only to move tasks in or out, so a running task may
 * itself post, test or clear.
 */
#include "platform/orb/PostQueue.h"

namespace Orb {

bool PostQueue::push(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  return tasks_.size() == 1;
}

std::size_t PostQueue::runQueued() {
  std::size_t n;
  {
    std::lock_guard lock(mutex_);
    n = tasks_.size();
  }
  std::size_t ran = 0;
  for (; ran < n; ++ran) {
    Task task = pop();
    // Reached early when a task has cleared the queue during this run.
    if (!task) break;
    task();
  }
  return ran;
}

PostQueue::Task PostQueue::pop() {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return Task();
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

bool PostQueue::empty() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty();
}

void PostQueue::clear() {
  // Declared before the lock, so the dropped tasks are destroyed after the mutex is released.
  std::deque<Task> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(tasks_);
}

}  // namespace Orb
