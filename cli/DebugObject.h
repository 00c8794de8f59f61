#pragma once

#include <jansson.h>

#include <type_traits>
#include <typeinfo>

#include "cli/JsonBuilder.h"
#include "platform/orb/Entity.h"
#include "platform/orb/Types.h"
#include "platform/switch/IntfStatistics.h"

namespace GuestWatch {

// One object of the debug documents: "objType" (the run-time class) and "name" first, then one member per
// attribute in the order given. Texts, and the texts of enumerations and value types, are null when empty;
// booleans are JSON literals, integers are widened (unsigned ones without sign), reals are kept as reals.
class DebugObject {
 public:
  DebugObject(JsonBuilder& json, Orb::Entity const& entity) : json_(json) {
    json_.add("objType", Orb::String8(Orb::demangle(typeid(entity))));
    json_.add("name", Orb::String8(entity.name().stringValue()));
  }

  template <class T>
  DebugObject& add(char const* key, T const& value) {
    if constexpr (std::is_same_v<T, bool>)
      json_.set(key, json_boolean(value));
    else if constexpr (std::is_integral_v<T>)
      json_.set(key, json_integer(static_cast<json_int_t>(value)));
    else if constexpr (std::is_floating_point_v<T>)
      json_.set(key, json_real(value));
    else if constexpr (std::is_enum_v<T>)
      json_.add(key, Orb::String8(stringValue(value)));
    else if constexpr (std::is_same_v<T, Interface::IntfStatistics>)
      json_.add(key, Interface::valueToStrep(value));
    else if constexpr (std::is_same_v<T, Orb::String8>)
      json_.add(key, value);
    else
      json_.add(key, value.stringValue());
    return *this;
  }

 private:
  JsonBuilder& json_;
};

// The level-9 trace of one member of a collection: `label`, the key, and for a text map " value: " and
// its text.
void traceDebugMember(char const* label, Orb::String8 const& key);
void traceDebugMember(char const* label, Orb::String8 const& key, Orb::String8 const& value);

// An object collection under `key`: one member per element of the walk, under its name, filled by
// `populate`; an empty walk gives an empty object.
template <class Iterator, class Populate>
void addDebugObjects(JsonBuilder& parent, char const* key, char const* label, Iterator it, Populate populate) {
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
void addDebugTexts(JsonBuilder& parent, char const* key, char const* label, Iterator it) {
  JsonBuilder map;
  for (; it; ++it) {
    traceDebugMember(label, it.key(), it.value());
    map.add(it.key().charPtr(), it.value());
  }
  parent.add(key, map);
}

}  // namespace GuestWatch
