// "show guestwatch all" texts, through the callback's entry point.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/ShowGuestWatchAllCallback.h"
#include "tests/fuzz/CliAsk.h"
#include "tests/fuzz/SessionWorld.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  auto& world = GuestWatch::Fuzz::sessionWorld();
  cliAsk(*world.session->showGuestWatchAllCallback(), std::string(reinterpret_cast<char const*>(data), size));
  return 0;
}
