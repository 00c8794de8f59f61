#pragma once

#include <string_view>

namespace SwitchText {

// `s` without the blanks (space, tab, CR, LF) at either end: texts typed on a command line or written in a
// configuration file carry them.
inline std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  auto const first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace SwitchText
