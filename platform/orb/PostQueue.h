#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace Orb {

// Tasks handed to the loop from any thread, run in the order posted.
class PostQueue {
 public:
  using Task = std::function<void()>;

  // Returns whether the queue was empty, i.e. whether the loop needs waking.
  bool push(Task task);
  // Runs the tasks queued now, one at a time, so that a task that throws leaves the others queued;
  // tasks they post wait for the next call. Returns how many ran.
  std::size_t runQueued();
  bool empty() const;
  void clear();

 private:
  Task pop();

  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
};

}  // namespace Orb
