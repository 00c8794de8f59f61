#pragma once

#include <sys/un.h>

#include <string>

namespace Agent {

// The address of a Unix socket file; false (errno ENAMETOOLONG) when the path does not fit.
bool unixAddressIs(sockaddr_un& address, std::string const& path);

// A blocking stream connection to the socket at `path` (close-on-exec); -1 with errno set on failure.
int connectUnix(std::string const& path);

}  // namespace Agent
