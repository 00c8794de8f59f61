#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/orb/Types.h"

namespace Agent {

// Where a CLI command goes: the agent whose command directory gets the request, and the command type
// that picks the callback there.
struct CommandRoute {
  Orb::Name agent;
  Orb::String8 commandType;
  friend bool operator==(CommandRoute const&, CommandRoute const&) = default;
};

// The route of a command text: the text is the route's words, exactly, or starts with them followed by
// a blank. Case and leading blanks count, as the callbacks test their prefixes the same way.
std::optional<CommandRoute> commandRoute(std::string_view command);

// Whether `text` is `words` or begins with `words` and a blank.
bool commandStartsWith(std::string_view text, std::string_view words);

// The answer to a command that nothing serves: "% Unknown command: TEXT\n", TEXT made printable.
std::string unknownCommandAnswer(std::string_view command);

}  // namespace Agent
