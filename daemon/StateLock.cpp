#include "daemon/StateLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Host {

Orb::Fd stateLockIs(std::string const& statePath) {
  if (statePath.empty()) return Orb::Fd(-1);
  // Hidden beside the state files, and no "FILE.SLICE" name that a slice's own state file could have.
  std::filesystem::path const state(statePath);
  std::string const path = (state.parent_path() / ("." + state.filename().string() + ".lock")).string();
  Orb::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) throw std::runtime_error("cannot open the state lock " + path + ": " + std::strerror(errno));
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      throw BusyError("another guestwatchd uses the state file " + statePath + " (it holds " + path + ")");
    throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
  }
  return fd;
}

}  // namespace Host
