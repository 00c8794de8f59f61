#pragma once

#include <jansson.h>

#include <string>
#include <type_traits>
#include <typeinfo>

#include "cli/JsonBuilder.h"
#include "platform/orb/Entity.h"
#include "platform/orb/Types.h"
#include "platform/switch/IntfStatistics.h"

namespace GuestWatch {

// "objType" (the run-time class) and "name": the first members of every debug object.
void addDebugIdentity(JsonBuilder& json, Orb::Entity const& entity);

// One value of a debug object. Texts, and the texts of enumerations and value types, are null when empty;
// booleans are JSON literals, integers are widened (unsigned ones without sign), reals are kept as reals.
template <class T>
void addDebugValue(JsonBuilder& json, char const* key, T const& value) {
  if constexpr (std::is_same_v<T, bool>)
    json.set(key, json_boolean(value));
  else if constexpr (std::is_integral_v<T>)
    json.set(key, json_integer(static_cast<json_int_t>(value)));
  else if constexpr (std::is_floating_point_v<T>)
    json.set(key, json_real(value));
  else if constexpr (std::is_enum_v<T>)
    json.add(key, Orb::String8(stringValue(value)));
  else if constexpr (std::is_same_v<T, Interface::IntfStatistics>)
    json.add(key, Interface::valueToStrep(value));
  else if constexpr (std::is_same_v<T, Orb::String8>)
    json.add(key, value);
  else
    json.add(key, value.stringValue());
}

// What the level-9 trace of a collection's member starts with: the collection's name and " id: ".
std::string debugLabel(std::string const& key);

// The level-9 trace of one member of a collection: `label`, the key, and for a text map " value: " and
// its text.
void traceDebugMember(std::string const& label, Orb::String8 const& key);
void traceDebugMember(std::string const& label, Orb::String8 const& key, Orb::String8 const& value);

// An object collection under `key`: one member per element of the walk, under its name, filled by
// `populate`; an empty walk gives an empty object.
template <class Iterator, class Populate>
void addDebugObjects(JsonBuilder& parent, char const* key, Iterator it, Populate populate) {
  std::string const label = debugLabel(key);
  JsonBuilder collection;
  for (; it; ++it) {
    traceDebugMember(label, it.key().stringValue());
    JsonBuilder child;
    populate(child, it.ptr());
    collection.add(it.key().charPtr(), child);
  }
  parent.add(key, collection);
}

// A text map under `key`: one member per entry, its text or null when that is empty.
template <class Iterator>
void addDebugTexts(JsonBuilder& parent, char const* key, Iterator it) {
  std::string const label = debugLabel(key);
  JsonBuilder map;
  for (; it; ++it) {
    traceDebugMember(label, it.key(), it.value());
    map.add(it.key().charPtr(), it.value());
  }
  parent.add(key, map);
}

}  // namespace GuestWatch
