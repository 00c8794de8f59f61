// "show guestwatch debug" texts, through the callback's entry point.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/ShowGuestWatchDebugCallback.h"
#include "tests/fuzz/CliAsk.h"
#include "tests/fuzz/SessionWorld.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  auto& world = GuestWatch::Fuzz::sessionWorld();
  cliAsk(*world.session->showGuestWatchDebugCallback(), std::string(reinterpret_cast<char const*>(data), size));
  return 0;
}
