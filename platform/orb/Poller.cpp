#include "platform/orb/Poller.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>

#include "platform/orb/Exception.h"

namespace Orb {

namespace {

int checked(int result, char const* what) {
  if (result < 0) throw ErrnoException(errno, what);
  return result;
}

// A watched descriptor closed and reused under the same number has left the set: add, else modify.
void epollWatch(int epollFd, int fd, Poller::Event event) {
  epoll_event ev{};
  ev.events = event == Poller::Event::writable ? EPOLLOUT : EPOLLIN;
  ev.data.fd = fd;
  if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) == 0) return;
  if (errno != EEXIST) throw ErrnoException(errno, "Failed to watch a descriptor");
  checked(epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev), "Failed to watch a descriptor");
}

// Rounded up so that a wait never ends before the timer it waits for.
int milliseconds(double timeout) {
  if (timeout < 0) return -1;
  double const ms = std::ceil(timeout * 1000.0);
  return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

Poller::Poller()
    : epollFd_(checked(epoll_create1(EPOLL_CLOEXEC), "Failed to create the loop's epoll set")),
      wakeFd_(checked(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "Failed to create the loop's wake-up event")) {
  epollWatch(epollFd_, wakeFd_, Event::readable);
}

Poller::~Poller() {
  close(wakeFd_);
  close(epollFd_);
}

void Poller::watchIs(int fd, Event event, std::function<void()> onReady) {
  epollWatch(epollFd_, fd, event);
  watches_[fd] = std::make_shared<std::function<void()>>(std::move(onReady));
}

void Poller::watchDel(int fd) {
  if (watches_.erase(fd) == 0) return;
  // The descriptor may already be closed, which removed it from the set.
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void Poller::clear() {
  while (!watches_.empty()) watchDel(watches_.begin()->first);
  eventfd_t count;
  eventfd_read(wakeFd_, &count);
  readyCount_ = 0;
}

void Poller::wake() {
  // Fails only when the counter is saturated, which wakes the loop all the same.
  eventfd_write(wakeFd_, 1);
}

void Poller::wait(double timeout) {
  int const n = epoll_wait(epollFd_, ready_.data(), static_cast<int>(ready_.size()), milliseconds(timeout));
  if (n < 0 && errno != EINTR) throw ErrnoException(errno, "Failed to wait for the loop's descriptors");
  readyCount_ = n < 0 ? 0 : n;
}

std::size_t Poller::dispatch() {
  std::size_t ran = 0;
  int const n = readyCount_;
  readyCount_ = 0;
  for (int i = 0; i < n; ++i) {
    int const fd = ready_[i].data.fd;
    if (fd == wakeFd_) {
      eventfd_t count;
      eventfd_read(wakeFd_, &count);
      continue;
    }
    // An earlier handler of this batch may have removed the watch; a handler may remove its own.
    auto it = watches_.find(fd);
    if (it == watches_.end()) continue;
    Handler const handler = it->second;
    ++ran;
    (*handler)();
  }
  return ran;
}

}  // namespace Orb
