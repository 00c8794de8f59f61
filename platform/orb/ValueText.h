/*
 * Turns values into text, choosing the branch at compile time from the type. The message form
 * handles pointers and texts itself and leaves other types to the plain form.
 */
#pragma once

#include <concepts>
#include <sstream>
#include <string>
#include <type_traits>

#include "platform/orb/Entity.h"
#include "platform/orb/Types.h"

namespace Orb {

template <class T>
concept HasStringValue = requires(T const& v) {
  {v.stringValue()};
};

template <class T>
concept HasFreeStringValue = requires(T const& v) {
  {stringValue(v)};
};

template <class T>
struct IsPtr : std::false_type {};
template <class T>
struct IsPtr<Ptr<T>> : std::true_type {};

// Plain text of a value: no quotes; an entity as its name.
template <class T>
std::string valueToString(T const& v) {
  // Tested before the one-byte arithmetic branch, which would otherwise take bool and print 1 or
  // 0.
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (IsPtr<T>::value) {
    return v ? v->name().stringValue() : std::string();
  } else if constexpr (HasStringValue<T>) {
    return std::string(v.stringValue());
  } else if constexpr (std::is_enum_v<T> && HasFreeStringValue<T>) {
    return std::string(stringValue(v));
  } else if constexpr (std::is_arithmetic_v<T> && sizeof(T) == 1) {
    // Streaming a one-byte integer would print a character: a U8 of 65 must give "65", not "A".
    return std::to_string(static_cast<int>(v));
  } else {
    std::ostringstream os;
    // The default of six digits would turn 1234567.5 into 1.23457e+06.
    os.precision(12);
    os << v;
    return os.str();
  }
}

// Text form used in framework messages: texts quoted, entities with their type and name.
template <class T>
std::string valueToStrep(T const& v) {
  if constexpr (IsPtr<T>::value) {
    // Null must leave here, because the next line dereferences v for its type and its name.
    if (!v) return "null";
    return demangle(typeid(*v)) + "(" + v->name().stringValue() + ")";
  } else if constexpr (std::is_same_v<T, Name> || std::is_same_v<T, String8>) {
    return "\"" + v.stringValue() + "\"";
  } else {
    return valueToString(v);
  }
}

}  // namespace Orb
