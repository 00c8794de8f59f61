#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace SwitchText {

// The value of a text made only of decimal digits that fits T; empty for any other text.
template <std::unsigned_integral T>
std::optional<T> decimal(std::string_view s) {
  T v = 0;
  auto const [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || err != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace SwitchText
