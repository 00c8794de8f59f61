#pragma once

#include <cstdlib>
#include <string>

namespace Agent {

// Where guestwatchd serves the CLI and where the guestwatch client looks for it.
inline constexpr char const* kDefaultCommandSocketPath = "/tmp/guestwatch.sock";
// Overrides the default for both.
inline constexpr char const* kCommandSocketEnvironment = "GUESTWATCH_SOCKET";

inline std::string commandSocketPath() {
  char const* path = std::getenv(kCommandSocketEnvironment);
  return path && *path ? path : kDefaultCommandSocketPath;
}

}  // namespace Agent
