#pragma once

#include <string>

namespace Ledger {

// Replaces the file at `path` by `text` so that a reader (or a restart after a crash) finds either the
// old content or the new one whole: a new temporary file beside it (created exclusively, never through a
// planted link), flushed to disk, then renamed over it.
// Throws Orb::ErrnoException naming the step that failed.
void fileWriteAtomically(std::string const& path, std::string const& text);

}  // namespace Ledger
