#pragma once

namespace Orb {

// Hands the allocator's free pages back to the system. glibc keeps what is freed between blocks still in
// use (a retrieval's answer among the objects kept, a whole state file's text, a large answer) until told
// to. It walks every heap: milliseconds on a large one, so it follows large work only.
void freeMemoryGiveBack();

}  // namespace Orb
