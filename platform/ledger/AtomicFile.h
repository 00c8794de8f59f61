#pragma once

#include <string>

namespace Ledger {

// Replaces the file at `path` by `text` so that a reader (or a restart after a crash) finds either the
// old content or the new one whole: a new temporary file beside it (created exclusively, never through a
// planted link), flushed to disk, then renamed over it.
// Throws Orb::ErrnoException naming the step that failed.
void fileWriteAtomically(std::string const& path, std::string const& text);

// Removes the temporary files that writers of `path` killed mid-write left beside it. Only for the one
// process that writes `path`, before its first write.
void fileTemporariesDel(std::string const& path);

}  // namespace Ledger
