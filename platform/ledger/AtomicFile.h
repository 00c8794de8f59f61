#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Ledger {

// Replaces the file at `path` by `text` so that a reader (or a restart after a crash) finds either the
// old content or the new one whole: a new temporary file beside it (created exclusively, never through a
// planted link), flushed to disk, then renamed over it.
// Throws Orb::ErrnoException naming the step that failed.
void fileWriteAtomically(std::string const& path, std::string const& text);

// Writes `text` into the file at `path` from byte `at` on, drops what lay past it, and flushes the file to disk;
// after a failure the file is cut back to `at`. Opens no link. Throws Orb::ErrnoException like
// fileWriteAtomically.
void fileWriteAt(std::string const& path, std::uint64_t at, std::string const& text);

// Removes the temporary files that writers of `path` killed mid-write left beside it. Only for the one
// process that writes `path`, before its first write.
void fileTemporariesDel(std::string const& path);
// Whether `name` is that of a temporary a writer of the file named `file` leaves (names without folder).
bool temporaryOf(std::string const& name, std::string const& file);
// Removes the files in the folder of `path` whose names `doomed` picks.
void filesBesideDel(std::string const& path, std::function<bool(std::string const&)> const& doomed);

}  // namespace Ledger
