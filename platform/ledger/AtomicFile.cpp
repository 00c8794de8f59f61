/*
 * Puts text on disk durably, either by swapping in a complete new file or by rewriting the tail of
 * an existing one, and clears away leftover temporaries. The writers report a failing step through
 * `fail`, whose exception they catch to undo partial work before passing it on. Creating a
 * temporary and recognizing one later both rest on kTemporarySuffix, so its shape and the test in
 * `temporaryOf` must change together.
 */
#include "platform/ledger/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/orb/Exception.h"
#include "platform/orb/Fd.h"

namespace Ledger {

namespace {

[[noreturn]] void fail(char const* step, std::string const& path) {
  // Copied first, since building the message may allocate and change errno.
  int const err = errno;
  throw Orb::ErrnoException(err, std::string(step) + " " + path + ": " + std::strerror(err));
}

void writeAll(int fd, std::string const& text, std::string const& path) {
  // One write may take only a part: if 4 of 10 bytes go out, the next round offers the other 6. An
  // interrupted call is repeated with `done` unchanged.
  for (std::size_t done = 0; done < text.size();) {
    ssize_t const n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Cannot write", path);
    done += static_cast<std::size_t>(n);
  }
}

std::string directoryOf(std::string const& path) {
  // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
  std::size_t const cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

constexpr char kTemporarySuffix[] = ".tmp.XXXXXX";

}  // namespace

void fileWriteAtomically(std::string const& path, std::string const& text) {
  // A fresh name, created exclusively: whatever was planted beside the file (a link to another) is never opened.
  std::string const pattern = path + kTemporarySuffix;
  // mkostemp fills in the X's in place, so this copy ends up holding the real name.
  std::string temporary = pattern;
  Orb::Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) fail("Cannot create", pattern);
  try {
    writeAll(fd.get(), text, temporary);
    // Flushed before the rename, or a crash could leave the final name on incomplete content.
    if (::fsync(fd.get()) != 0) fail("Cannot flush", temporary);
    // `release` gives up ownership, so the destructor does not close the same number again.
    if (::close(fd.release()) != 0) fail("Cannot close", temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail("Cannot rename to", path);
  } catch (Orb::ErrnoException const&) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename itself lasts only once the directory is on disk.
  std::string const directory = directoryOf(path);
  Orb::Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) fail("Cannot flush", directory);
}

void fileWriteAt(std::string const& path, std::uint64_t at, std::string const& text) {
  Orb::Fd fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) fail("Cannot open", path);
  auto const offset = static_cast<off_t>(at);
  try {
    // The old tail goes first, so no stale bytes can follow a shorter new text.
    if (::ftruncate(fd.get(), offset) != 0) fail("Cannot cut", path);
    if (::lseek(fd.get(), offset, SEEK_SET) != offset) fail("Cannot seek in", path);
    writeAll(fd.get(), text, path);
    if (::fsync(fd.get()) != 0) fail("Cannot flush", path);
  } catch (Orb::ErrnoException const&) {
    // The exception already carries its errno, so this call cannot disturb the report.
    [[maybe_unused]] int const ignored = ::ftruncate(fd.get(), offset);
    throw;
  }
}

// For file "state.json" (10 characters) the suffix adds 11, so "state.json.tmp.a1B2c3" with its 21
// matches.
bool temporaryOf(std::string const& name, std::string const& file) {
  // The pattern's name with its six random characters.
  return name.size() == file.size() + std::strlen(kTemporarySuffix) && name.starts_with(file + ".tmp.");
}

void filesBesideDel(std::string const& path, std::function<bool(std::string const&)> const& doomed) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // With an error code instead of exceptions, an unreadable folder ends the loop and a failed
  // removal is passed over.
  for (auto it = fs::directory_iterator(directoryOf(path), ignored); it != fs::directory_iterator();
       it.increment(ignored))
    if (doomed(it->path().filename().string())) fs::remove(it->path(), ignored);
}

void fileTemporariesDel(std::string const& path) {
  std::string const file = std::filesystem::path(path).filename().string();
  filesBesideDel(path, [&](std::string const& name) { return temporaryOf(name, file); });
}

}  // namespace Ledger
