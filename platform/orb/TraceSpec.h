#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/orb/Types.h"

namespace Orb {

constexpr U32 kTraceLevelCount = 10;
// One bit per level 0-9.
using TraceLevels = U16;
constexpr TraceLevels kAllTraceLevels = (1u << kTraceLevelCount) - 1;

// Levels per facility.
using TraceSpec = std::map<std::string, TraceLevels, std::less<>>;

// Parses trace settings such as "GuestWatch/0-6,GuestWatch/8": comma-separated items, each a facility,
// optionally "/" and a level or an inclusive range of levels; a facility alone gets every level. Items
// of one facility add up. A malformed item (unknown level, reversed range, empty facility) is ignored.
TraceSpec parseTraceSpec(std::string_view text);

// What of `text` turns no trace on: an item that does not read, or one naming none of `facilities`.
std::vector<std::string> traceSpecWarnings(std::string_view text, std::initializer_list<std::string_view> facilities);

}  // namespace Orb
