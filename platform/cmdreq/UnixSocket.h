#pragma once

#include <sys/un.h>

#include <string>
#include <string_view>

namespace Agent {

// The address of a Unix socket file; false (errno ENAMETOOLONG) when the path does not fit.
bool unixAddressIs(sockaddr_un& address, std::string const& path);

// A blocking stream connection to the socket at `path` (close-on-exec); -1 with errno set on failure.
int connectUnix(std::string const& path);

enum class SendOutcome { sent, blocked, failed };

// Sends as much of `text` as `fd` takes now and drops the sent part from `text`: all of it (sent), up to
// where a non-blocking descriptor would block (blocked), or up to a failure (failed, errno set). A peer
// that has gone gives EPIPE, never SIGPIPE. Descriptors that are not sockets (pipes, files) are written.
SendOutcome sendSome(int fd, std::string_view& text);

// The whole text over a blocking connection.
inline bool sendAll(int fd, std::string_view text) { return sendSome(fd, text) == SendOutcome::sent; }

}  // namespace Agent
