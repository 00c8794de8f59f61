#pragma once

#include <string_view>
#include <vector>

#include "platform/orb/Types.h"

namespace Ledger {

// The names along a state-database path. Empty components (leading, trailing or doubled slashes) are
// dropped, so "/a/b/" and "a/b" name the same entity; the empty path names the root.
std::vector<Orb::Name> pathNames(std::string_view path);

// The one written form of a path: its names joined by single slashes.
Orb::String8 normalPath(std::string_view path);

}  // namespace Ledger
