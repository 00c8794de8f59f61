// The state file a slice reads back at its start, and the records file it names, with every entity type of
// the agent known: any text loads whole or is refused whole, leaving the database empty.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ledger/EntityManager.h"
#include "platform/orb/TestLoop.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/InputFile.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static InputFile const file("state.json");
  // Past the first NUL byte: the records file that a state file of the present form names.
  auto const* cut = size ? static_cast<std::uint8_t const*>(std::memchr(data, 0, size)) : nullptr;
  std::size_t const head = cut ? static_cast<std::size_t>(cut - data) : size;
  file.besideIs(".state.json.1", data + head + (cut ? 1 : 0), size - head - (cut ? 1 : 0));
  Orb::TestLoop const loop;
  Ledger::EntityManager::Ptr const manager(new Ledger::EntityManager);
  manager->stateFileIs(file.is(data, head));
  if (!manager->load().empty()) GW_FUZZ_CHECK(manager->root()->entries() == 0);
  return 0;
}
