/*
 * Builds Unix socket addresses, connects to them and sends text to a descriptor. Failures are
 * reported through errno, so cleanup on the way out must leave it as it was.
 */
#include "platform/cmdreq/UnixSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Agent {

bool unixAddressIs(sockaddr_un& address, std::string const& path) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The terminating null needs a place too: on Linux, where sun_path has 108 bytes, 107 characters
  // are the longest path.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int connectUnix(std::string const& path) {
  sockaddr_un address;
  if (!unixAddressIs(address, path)) return -1;
  int const fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) < 0) {
    // close may overwrite the errno of connect, which the caller is promised.
    int const err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

SendOutcome sendSome(int fd, std::string_view& text) {
  while (!text.empty()) {
    ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    // send refuses a pipe or file with ENOTSOCK; write takes its place, and its result goes
    // through the same tests below. EINTR matches none of them and simply goes round again.
    if (n < 0 && errno == ENOTSOCK) n = write(fd, text.data(), text.size());
    if (n > 0)
      text.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return SendOutcome::blocked;
    else if (n == 0 || errno != EINTR)
      return SendOutcome::failed;
  }
  return SendOutcome::sent;
}

}  // namespace Agent
