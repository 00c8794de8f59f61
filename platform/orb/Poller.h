#pragma once

#include <sys/epoll.h>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

namespace Orb {

// The loop's wait: descriptors that are readable or writable, as each watch asks (level-triggered;
// hang-up and error count as either), and a wake-up that any thread may give. Everything but wake() is
// loop-thread only.
class Poller {
 public:
  Poller();
  ~Poller();
  Poller(Poller const&) = delete;
  Poller& operator=(Poller const&) = delete;

  enum class Event { readable, writable };

  // One watch per descriptor: watching it again replaces the event and the handler.
  void watchIs(int fd, Event event, std::function<void()> onReady);
  void watchDel(int fd);
  void clear();

  // Thread-safe: ends the current or the next wait.
  void wake();

  // Waits at most `timeout` seconds (negative: no limit) for a descriptor or a wake-up.
  void wait(double timeout);
  // Runs the handlers of the descriptors found ready by the last wait; returns how many ran.
  std::size_t dispatch();

 private:
  using Handler = std::shared_ptr<std::function<void()>>;

  int epollFd_;
  int wakeFd_;
  std::unordered_map<int, Handler> watches_;
  std::array<epoll_event, 64> ready_{};
  int readyCount_ = 0;
};

}  // namespace Orb
