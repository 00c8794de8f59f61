/*
 * Escapes text byte by byte, so a multi-byte character becomes several escapes.
 */
#include "platform/orb/Printable.h"

namespace Orb {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char const c : text) {
    // Unsigned, so that 0xe9 gives digit indexes 14 and 9, not a negative one.
    auto const byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

}  // namespace Orb
