#pragma once

#include <jansson.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/orb/Entity.h"
#include "platform/orb/JsonOwner.h"
#include "platform/orb/ValueText.h"

namespace Orb {

// JSON form of an attribute value in the generic dump.
template <class T>
json_t* orbJson(T const& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return json_boolean(v);
  } else if constexpr (std::is_integral_v<T>) {
    return json_integer(static_cast<json_int_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return json_real(v);
  } else if constexpr (IsPtr<T>::value) {
    return v ? json_string(v->name().charPtr()) : json_null();
  } else {
    return json_string(valueToString(v).c_str());
  }
}

// The whole entity with its children; the caller owns the result.
json_t* dumpJson(Entity const& e);
std::string dumpJsonText(Entity const& e);

// An entity that another holds (a child, a collection's entry, a directory's entry) and the object that stands
// for it in the holder's shallow dump, with the keys the holder adds ("_type", "_name").
struct HeldEntity {
  JsonOwner stand;
  Entity const* entity;
};
// The entity's own attributes, each entity it holds dumped as an empty object that `held` lists; the caller owns
// the result.
json_t* dumpJsonShallow(Entity const& e, std::vector<HeldEntity>& held);

}  // namespace Orb

namespace Orb {

template <class T>
concept HasStringValueIs = requires(T& v, String8 const& s) {
  v.stringValueIs(s);
};
template <class T>
concept HasParse = requires(std::string const& s) {
  {T::parse(s)};
};
template <class T>
concept HasFreeValueFromString = requires(std::string const& s, T& v) {
  { valueFromString(s, v) } -> std::same_as<bool>;
};

// A value from its plain text (valueToString's inverse); false when the text does not fit.
template <class T>
bool valueFromText(std::string const& text, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    out = text == "true";
    return text == "true" || text == "false";
  } else if constexpr (std::is_same_v<T, Name> || std::is_same_v<T, String8>) {
    out = T(text);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    try {
      std::size_t used = 0;
      if constexpr (std::is_unsigned_v<T>)
        out = static_cast<T>(std::stoull(text, &used));
      else
        out = static_cast<T>(std::stoll(text, &used));
      return used == text.size();
    } catch (std::exception const&) {
      return false;
    }
  } else if constexpr (std::is_enum_v<T> && HasFreeValueFromString<T>) {
    return valueFromString(text, out);
  } else if constexpr (HasParse<T>) {
    auto v = T::parse(text);
    if (v) out = *v;
    return bool(v);
  } else if constexpr (HasStringValueIs<T>) {
    return bool(out.stringValueIs(String8(text)));
  } else {
    return false;
  }
}

// A value from the JSON that orbJson wrote; the default when it does not fit.
template <class T>
T orbFromJson(json_t const* j) {
  T out{};
  if (!j) return out;
  if constexpr (IsPtr<T>::value) {
    return out;  // references are not restored
  } else if constexpr (std::is_same_v<T, bool>) {
    out = json_is_true(j);
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(json_integer_value(j));
  } else if constexpr (std::is_floating_point_v<T>) {
    out = static_cast<T>(json_number_value(j));
  } else if (json_is_string(j)) {
    valueFromText(std::string(json_string_value(j)), out);
  }
  return out;
}

}  // namespace Orb
