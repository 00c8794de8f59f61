// The state file a slice reads back at its start, with every entity type of the agent known: any text
// loads whole or is refused whole, leaving the database empty.
#include <cstddef>
#include <cstdint>

#include "platform/ledger/EntityManager.h"
#include "platform/orb/TestLoop.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/InputFile.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static InputFile const file("state.json");
  Orb::TestLoop const loop;
  Ledger::EntityManager::Ptr const manager(new Ledger::EntityManager);
  manager->stateFileIs(file.is(data, size));
  if (!manager->load().empty()) GW_FUZZ_CHECK(manager->root()->entries() == 0);
  return 0;
}
