#pragma once

#include <stdexcept>
#include <string>

#include "platform/orb/Fd.h"

namespace Host {

// Another guestwatchd serves the socket or holds the state file.
struct BusyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The lock of the state files at `statePath` (".FILE.lock" beside them; the files themselves are replaced
// whole, so a lock on them would not last), held while the returned descriptor is open. Throws BusyError
// when another process holds it. No lock for an empty path.
Orb::Fd stateLockIs(std::string const& statePath);

}  // namespace Host
