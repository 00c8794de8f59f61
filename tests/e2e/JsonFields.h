#pragma once

#include <jansson.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/orb/JsonOwner.h"

// Reading the client's JSON dumps.
namespace EndToEnd {

using Json = Orb::JsonOwner;

// Null when the text is no JSON.
inline Json parse(std::string const& text) { return Json(json_loads(text.c_str(), 0, nullptr)); }

// A field by its path of keys, e.g. {"vCenterSessionStatus", "sessionState"}; null when one is missing.
inline json_t const* field(Json const& root, std::initializer_list<char const*> path) {
  json_t const* at = root.get();
  for (char const* key : path) at = at ? json_object_get(at, key) : nullptr;
  return at;
}

// A string field's text; empty when it is missing or no string.
inline std::string textOf(json_t const* at) {
  char const* t = json_string_value(at);
  return t ? t : "";
}

// The JSON text of a value (a string's with its quotes); empty for null.
inline std::string dumped(json_t const* value) {
  char* const text = value ? json_dumps(value, JSON_ENCODE_ANY) : nullptr;
  std::string result = text ? text : "";
  std::free(text);
  return result;
}

}  // namespace EndToEnd
