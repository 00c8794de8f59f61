#pragma once

#include <cstdlib>
#include <string>

namespace Agent {

// Where guestwatchd serves the CLI and where the guestwatch client looks for it: in a runtime directory
// that only root can write, so that no other user can take the name first.
inline constexpr char const* kDefaultCommandSocketDir = "/run/guestwatch";
inline constexpr char const* kDefaultCommandSocketPath = "/run/guestwatch/guestwatch.sock";
// Overrides the default for both.
inline constexpr char const* kCommandSocketEnvironment = "GUESTWATCH_SOCKET";

inline std::string commandSocketPath() {
  char const* path = std::getenv(kCommandSocketEnvironment);
  return path && *path ? path : kDefaultCommandSocketPath;
}

}  // namespace Agent
