#pragma once

#include <span>

#include "platform/orb/Entity.h"
#include "platform/orb/JsonOwner.h"

namespace Host {

// What a dump path names below `root`, as JSON: each name picks a directory's entry, an entity's child or
// attribute, or a collection's entry (the collection by its attribute's name, then the entry by its key),
// and "*" takes every one of them, keyed by their names. Entities come whole, secrets masked as in any
// dump. Null when the path names nothing. A client that needs one value of a large entity asks for it
// alone instead of the whole entity.
Orb::JsonOwner dumpAt(Orb::Entity const& root, std::span<Orb::Name const> names);

}  // namespace Host
