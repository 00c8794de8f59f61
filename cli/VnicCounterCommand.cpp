/*
 * Splits the texts of the two vNIC counters commands into their pieces by fixed offsets and single
 * blanks. Both functions skip a prefix of known length without comparing it, so the caller must
 * have checked it, and both cut at the first "vnic counters". They differ on bad input: the
 * interface parser returns something for every text, the VM parser returns nothing.
 */
#include "cli/VnicCounterCommand.h"

#include <algorithm>
#include <string_view>

namespace GuestWatch {

namespace {

constexpr std::string_view kSuffix = "vnic counters";

// The word of `text` from `from` up to the next blank or the end.
std::string_view wordAt(std::string_view text, std::size_t from) {
  std::string_view const rest = text.substr(from);
  return rest.substr(0, rest.find(' '));
}

}  // namespace

InterfaceCounterPieces interfaceCounterPieces(std::string const& command) {
  constexpr std::size_t kBegin = std::string_view("show guestwatch interface").size() + 1;
  std::string_view const text = command;
  // A text that stops at the prefix is shorter than kBegin; the clamp keeps substr from throwing
  // and gives two empty pieces.
  std::size_t const begin = std::min(kBegin, text.size());
  std::size_t const suffix = text.find(kSuffix);
  // A suffix within the gap would leave no pieces: they run to the end then.
  std::size_t const end = suffix == std::string_view::npos || suffix <= kBegin ? text.size() : suffix - 1;
  std::string_view const pieces = text.substr(begin, end - begin);
  std::size_t const blank = pieces.find(' ');
  if (blank == std::string_view::npos) return {std::string(pieces), std::string(pieces)};
  // Words after the second are dropped: "Ethernet1 None extra words" gives "Ethernet1" and "None".
  return {std::string(pieces.substr(0, blank)), std::string(wordAt(pieces, blank + 1))};
}

std::optional<VmCounterPieces> vmCounterPieces(std::string const& command) {
  // The 2 skips the blank and the opening quote; neither character is checked.
  constexpr std::size_t kBegin = std::string_view("show guestwatch vm").size() + 2;
  std::string_view const text = command;
  std::size_t const suffix = text.find(kSuffix);
  // Guarantees suffix - 1 >= kBegin, so the unsigned length below cannot wrap.
  if (suffix == std::string_view::npos || suffix < kBegin + 1) return std::nullopt;
  std::string_view const pieces = text.substr(kBegin, suffix - 1 - kBegin);
  std::size_t const quote = pieces.find('"');
  if (quote == std::string_view::npos || quote + 2 > pieces.size()) return std::nullopt;
  // Steps over the closing quote and the blank. In `vm-1" E1 True nic` the quote is at 4, so the
  // interface begins at 6.
  std::size_t const intfBegin = quote + 2;
  std::size_t const intfEnd = pieces.find(' ', intfBegin);
  if (intfEnd == std::string_view::npos) return std::nullopt;
  std::size_t const flagEnd = pieces.find(' ', intfEnd + 1);
  if (flagEnd == std::string_view::npos) return std::nullopt;
  // The label is everything after the flag's blank, so "Network adapter 1" keeps its inner blanks.
  return VmCounterPieces{
      std::string(pieces.substr(0, quote)), std::string(pieces.substr(intfBegin, intfEnd - intfBegin)),
      std::string(pieces.substr(intfEnd + 1, flagEnd - intfEnd - 1)), std::string(pieces.substr(flagEnd + 1))};
}

}  // namespace GuestWatch
