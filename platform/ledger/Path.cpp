/*
 * Splits a slash-separated path into its names and joins them again, so every spelling of one path
 * gets the same text.
 */
#include "platform/ledger/Path.h"

namespace Ledger {

std::vector<Orb::Name> pathNames(std::string_view path) {
  std::vector<Orb::Name> names;
  while (!path.empty()) {
    std::size_t const cut = path.find('/');
    std::string_view const name = path.substr(0, cut);
    if (!name.empty()) names.emplace_back(name);
    // Without this test npos + 1 would wrap to 0 and the loop would never end.
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
  }
  return names;
}

Orb::String8 normalPath(std::string_view path) {
  std::string text;
  for (Orb::Name const& name : pathNames(path)) {
    if (!text.empty()) text += '/';
    text += name.stringValue();
  }
  return Orb::String8(std::move(text));
}

}  // namespace Ledger
