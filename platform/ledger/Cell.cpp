/*
 * Builds the paths of one cell; a null path counts as empty, and normalPath removes surplus
 * slashes.
 */
#include "platform/ledger/Cell.h"

#include <string>

#include "platform/ledger/Path.h"

namespace Cell {

Orb::String8 cellPath(unsigned cell) { return Orb::String8("cell/" + std::to_string(cell)); }

Orb::String8 path(char const* path, unsigned cell) {
  return Ledger::normalPath(cellPath(cell).stringValue() + "/" + (path ? path : ""));
}

}  // namespace Cell
