#pragma once

// The child under `key` built on `in`. A child held there on other inputs is dropped first, switched off
// and released without its withdrawal: the entity under that name was replaced by another one, which
// outside data may do, and the new child's first computation brings the outputs in line, keyed by the
// same name.
template <class Map, class Key, class Inputs>
auto replacedChildIs(Map& map, Key const& key, Inputs const& in) {
  if (auto const held = map(key); held && !(held->inputs() == in)) map.del(key)->hasNotificationActiveIs(false);
  return map.is(key, in);
}
