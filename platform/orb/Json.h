#pragma once

#include <jansson.h>

#include <string>
#include <type_traits>

#include "platform/orb/Entity.h"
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

}  // namespace Orb
