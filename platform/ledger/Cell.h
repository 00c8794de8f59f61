#pragma once

#include "platform/orb/Types.h"

// Paths of one cell (one switch supervisor) of the state database.
namespace Cell {

// "cell/<n>": the prefix of every cell-specific path of cell n.
Orb::String8 cellPath(unsigned cell);

// The cell-specific form of `path`: "cell/<n>/<path>".
Orb::String8 path(char const* path, unsigned cell);

}  // namespace Cell
