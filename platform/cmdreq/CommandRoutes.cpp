/*
 * Maps a command's leading words to an agent and a callback type by trying a fixed table in order;
 * the first match wins.
 */
#include "platform/cmdreq/CommandRoutes.h"

#include <array>

#include "platform/orb/Printable.h"

namespace Agent {

namespace {

struct RouteEntry {
  std::string_view words;
  char const* agent;
  char const* commandType;
};

constexpr std::array<RouteEntry, 5> kRoutes{{
    {"show guestwatch all", "GuestWatch", "ShowGuestWatchAllCallback"},
    {"show guestwatch interface", "GuestWatch", "ShowGuestWatchInterfaceCallback"},
    {"show guestwatch vm", "GuestWatch", "ShowGuestWatchVmCallback"},
    {"show guestwatch debug", "GuestWatch", "ShowGuestWatchDebugCallback"},
    {"show guestwatch vxlan", "GuestWatch", "VShieldCallback"},
}};

}  // namespace

bool commandStartsWith(std::string_view text, std::string_view words) {
  // The blank test stops "show guestwatch vmx" from matching "show guestwatch vm": text[18] is
  // 'x'. The size test comes first, so an exact match never reads past the end.
  return text.starts_with(words) && (text.size() == words.size() || text[words.size()] == ' ');
}

std::string unknownCommandAnswer(std::string_view command) {
  return "% Unknown command: " + Orb::printable(command) + "\n";
}

std::optional<CommandRoute> commandRoute(std::string_view command) {
  for (auto const& r : kRoutes)
    if (commandStartsWith(command, r.words)) return CommandRoute{r.agent, r.commandType};
  return std::nullopt;
}

}  // namespace Agent
