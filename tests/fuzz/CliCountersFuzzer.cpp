// The vNIC counters texts ("show guestwatch interface ..." and "show guestwatch vm ..."), each through both
// callbacks' entry points.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "tests/fuzz/CliAsk.h"
#include "tests/fuzz/SessionWorld.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  auto& world = GuestWatch::Fuzz::sessionWorld();
  std::string const command(reinterpret_cast<char const*>(data), size);
  cliAsk(*world.session->showGuestWatchInterfaceCallback(), command);
  cliAsk(*world.session->showGuestWatchVmCallback(), command);
  return 0;
}
