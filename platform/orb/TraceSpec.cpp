/*
 * Splits trace settings at the commas and reads each item as a facility with a set of level bits.
 * Both public functions go through forEachTraceItem, so they agree on what is malformed: the
 * parser skips it, the other reports it.
 */
#include "platform/orb/TraceSpec.h"

#include <algorithm>
#include <optional>

namespace Orb {

namespace {

std::string_view trimmed(std::string_view s) {
  auto const first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::optional<U32> level(std::string_view s) {
  if (s.size() != 1 || s[0] < '0' || s[0] > '9') return std::nullopt;
  return static_cast<U32>(s[0] - '0');
}

std::optional<TraceLevels> levels(std::string_view s) {
  auto const dash = s.find('-');
  auto const low = level(s.substr(0, dash));
  // Without a dash the one level is both ends. In "1-" the text after the dash is empty and does
  // not read as a level.
  auto const high = dash == std::string_view::npos ? low : level(s.substr(dash + 1));
  if (!low || !high || *low > *high) return std::nullopt;
  // For "3-5": the bits up to 5 are 0x3f, those below 3 are 0x07, which leaves 0x38.
  return static_cast<TraceLevels>(((1u << (*high + 1)) - 1) & ~((1u << *low) - 1));
}

// Calls `each` with every comma-separated item: its facility, its levels (none when they do not read) and
// the item itself, trimmed.
template <class F>
void forEachTraceItem(std::string_view text, F&& each) {
  while (!text.empty()) {
    auto const comma = text.find(',');
    std::string_view const item = trimmed(text.substr(0, comma));
    // The loop ends once nothing is left, so the trailing comma of "a," adds no empty item.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    auto const slash = item.find('/');
    std::string_view const facility = trimmed(item.substr(0, slash));
    // No slash means every level, but a slash with nothing after it is malformed.
    auto const bits = slash == std::string_view::npos ? std::optional<TraceLevels>(kAllTraceLevels)
                                                      : levels(trimmed(item.substr(slash + 1)));
    each(facility, bits, item);
  }
}

}  // namespace

TraceSpec parseTraceSpec(std::string_view text) {
  TraceSpec spec;
  forEachTraceItem(text, [&](std::string_view facility, std::optional<TraceLevels> bits, std::string_view) {
    // A new facility starts at 0, so 0-2 and then 8 give 0x7 | 0x100 = 0x107.
    if (!facility.empty() && bits) spec[std::string(facility)] |= *bits;
  });
  return spec;
}

std::vector<std::string> traceSpecWarnings(std::string_view text, std::initializer_list<std::string_view> facilities) {
  std::vector<std::string> warnings;
  forEachTraceItem(text, [&](std::string_view facility, std::optional<TraceLevels> bits, std::string_view item) {
    // Stray commas are passed over without a warning.
    if (item.empty()) return;
    if (!bits || facility.empty())
      warnings.push_back("\"" + std::string(item) + "\" is no FACILITY/LEVELS item (levels 0-9, e.g. 0-6)");
    else if (std::find(facilities.begin(), facilities.end(), facility) == facilities.end())
      warnings.push_back("unknown facility \"" + std::string(facility) + "\"");
  });
  return warnings;
}

}  // namespace Orb
