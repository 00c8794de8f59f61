#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/orb/Exception.h"
#include "platform/orb/ValueText.h"

namespace Orb {

// A constructor input of a keyed child, named as the name-in-use refusal spells it:
//   struct Inputs { Orb::Input<"vm", Orb::Ptr<VmwareVI::Vm const>> vm; ... };
// It reads as its value; inputs compare by identity, in declaration order.
template <std::size_t N>
struct InputName {
  constexpr InputName(char const (&s)[N]) { std::copy_n(s, N, text); }
  char text[N];
};

template <InputName Name, class T>
struct Input {
  Input() = default;
  // From anything that converts to T (a writable entity's pointer for a read-only one, too).
  template <class U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Input> && std::is_convertible_v<U, T>) Input(U&& v)
      : value(std::forward<U>(v)) {}
  operator T const&() const { return value; }
  T const& operator->() const { return value; }
  bool operator==(Input const&) const = default;

  static constexpr char const* name() { return Name.text; }
  T value{};
};

namespace detail {

struct AnyField {
  template <class T>
  operator T() const;
};

template <class S, class... Fields>
constexpr std::size_t fieldCount() {
  if constexpr (requires { S{Fields{}..., AnyField{}}; })
    return fieldCount<S, Fields..., AnyField>();
  else
    return sizeof...(Fields);
}

// The fields of an aggregate of named inputs, in declaration order.
template <class S>
auto fieldsOf(S const& s) {
  constexpr std::size_t n = fieldCount<S>();
  static_assert(n >= 1 && n <= 6, "a keyed child has one to six inputs");
  if constexpr (n == 1) {
    auto const& [a] = s;
    return std::tie(a);
  } else if constexpr (n == 2) {
    auto const& [a, b] = s;
    return std::tie(a, b);
  } else if constexpr (n == 3) {
    auto const& [a, b, c] = s;
    return std::tie(a, b, c);
  } else if constexpr (n == 4) {
    auto const& [a, b, c, d] = s;
    return std::tie(a, b, c, d);
  } else if constexpr (n == 5) {
    auto const& [a, b, c, d, e] = s;
    return std::tie(a, b, c, d, e);
  } else {
    auto const& [a, b, c, d, e, f] = s;
    return std::tie(a, b, c, d, e, f);
  }
}

template <class T>
std::string inputText(T const& v) {
  if constexpr (std::is_pointer_v<T>)
    return valueToStrep(static_cast<void const*>(v));
  else
    return valueToStrep(v);
}

}  // namespace detail

// Refuses a keyed child re-created on other inputs: the first input that differs names the refusal.
template <class Inputs>
void sameInputs(Inputs const& given, Inputs const& held) {
  auto const g = detail::fieldsOf(given);
  auto const h = detail::fieldsOf(held);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto check = [](auto const& gi, auto const& hi) {
      if (!(gi == hi)) throwNameInUseException(gi.name(), detail::inputText(gi.value), detail::inputText(hi.value));
    };
    (check(std::get<I>(g), std::get<I>(h)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(g)>>());
}

}  // namespace Orb
