#include "platform/cmdreq/Sockets.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace Agent {

namespace {

// How long a connection may accept nothing before an answer is given up.
constexpr int kStallMilliseconds = 5000;

// Registered connections: descriptor -> held.
class SocketRegistry {
 public:
  void openIs(Orb::U32 fd) {
    std::lock_guard lock(mutex_);
    sockets_.try_emplace(fd, false);
  }
  bool hold(Orb::U32 fd) {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(fd);
    if (it == sockets_.end()) return false;
    it->second = true;
    return true;
  }
  bool open(Orb::U32 fd) const {
    std::lock_guard lock(mutex_);
    return sockets_.contains(fd);
  }
  bool held(Orb::U32 fd) const {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(fd);
    return it != sockets_.end() && it->second;
  }
  // Forgets `fd` and closes it when registered (and, with `unlessHeld`, not held).
  void close(Orb::U32 fd, bool unlessHeld) {
    {
      std::lock_guard lock(mutex_);
      auto it = sockets_.find(fd);
      if (it == sockets_.end() || (unlessHeld && it->second)) return;
      sockets_.erase(it);
    }
    ::close(static_cast<int>(fd));
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<Orb::U32, bool> sockets_;
};

SocketRegistry& registry() {
  static SocketRegistry* const instance = new SocketRegistry;
  return *instance;
}

// One write attempt; sockets never raise SIGPIPE, other descriptors (pipes, files in tests) use write.
ssize_t writeSome(int fd, char const* data, std::size_t size) {
  ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
  if (n < 0 && errno == ENOTSOCK) n = write(fd, data, size);
  return n;
}

bool waitWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  do n = poll(&p, 1, kStallMilliseconds);
  while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLOUT);
}

}  // namespace

void socketOpenIs(Orb::U32 fd) { registry().openIs(fd); }
bool holdSocket(Orb::U32 fd) { return registry().hold(fd); }
bool socketOpen(Orb::U32 fd) { return registry().open(fd); }
bool socketHeld(Orb::U32 fd) { return registry().held(fd); }
void releaseSocket(Orb::U32 fd) { registry().close(fd, true); }

bool writeAll(Orb::U32 fd, std::string_view text) {
  int const d = static_cast<int>(fd);
  while (!text.empty()) {
    ssize_t const n = writeSome(d, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitWritable(d)) return false;
    } else {
      return false;
    }
  }
  return true;
}

void closeSocket(Orb::U32 fd) { registry().close(fd, false); }

}  // namespace Agent
