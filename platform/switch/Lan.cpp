/*
 * Reads and writes the text forms of the network value types, and hashes MAC addresses. Each parse
 * checks the whole text and builds a value only when all of it fits, so a partly read address
 * never gets out. The mask form splits its text at the slash and leaves the front part to the
 * plain address parser. Stream output goes through the same canonical text.
 */
#include "platform/switch/Lan.h"

#include <arpa/inet.h>

#include <charconv>
#include <string>

#include "platform/switch/Blanks.h"

namespace Lan {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<EthAddr> EthAddr::parse(std::string_view text) {
  std::string_view const s = SwitchText::trimmed(text);
  // Groups of `width` hex digits, each followed by one separator except the last: "xx:xx:..." or "xxxx.xxxx.xxxx".
  std::size_t width = 0;
  // The length is tested first, which keeps the index in bounds. Twelve digits with five
  // separators make 17 characters, with two separators 14.
  if (s.size() == 17 && (s[2] == ':' || s[2] == '-')) {
    width = 2;
  } else if (s.size() == 14 && s[4] == '.') {
    width = 4;
  } else {
    return std::nullopt;
  }
  char const sep = s[width];
  std::string digits;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool const sepHere = i % (width + 1) == width;
    // Fails on a missing separator and on a stray one. For width 2 they belong at 2, 5, 8, 11 and
    // 14, for width 4 at 4 and 9, so exactly twelve other characters are collected.
    if (sepHere != (s[i] == sep)) return std::nullopt;
    if (!sepHere) digits += s[i];
  }
  Bytes bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int const hi = hexDigit(digits[2 * i]);
    int const lo = hexDigit(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<Orb::U8>(hi << 4 | lo);
  }
  return EthAddr(bytes);
}

Orb::String8 EthAddr::stringValue() const {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (Orb::U8 b : bytes_) {
    if (!out.empty()) out += ':';
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

bool EthAddr::stringValueIs(Orb::String8 const& text) {
  auto const parsed = parse(text.stringValue());
  *this = parsed.value_or(EthAddr());
  return parsed.has_value();
}

std::optional<IpAddr> IpAddr::parse(std::string_view text) {
  // inet_pton reads up to a NUL: one inside the text would hide a tail.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // inet_pton needs a terminated string, which a view does not promise.
  std::string const s(text);
  IpAddr a;
  if (inet_pton(AF_INET, s.c_str(), a.bytes_.data()) == 1) return a;
  a.v6_ = true;
  if (inet_pton(AF_INET6, s.c_str(), a.bytes_.data()) == 1) return a;
  return std::nullopt;
}

Orb::String8 IpAddr::stringValue() const {
  char buf[INET6_ADDRSTRLEN];
  inet_ntop(v6_ ? AF_INET6 : AF_INET, bytes_.data(), buf, sizeof buf);
  return Orb::String8(buf);
}

std::optional<IpAddrWithMask> IpAddrWithMask::parse(std::string_view text) {
  auto const slash = text.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto const addr = IpAddr::parse(text.substr(0, slash));
  std::string_view const len = text.substr(slash + 1);
  unsigned maskLen = 0;
  auto const [end, ec] = std::from_chars(len.data(), len.data() + len.size(), maskLen);
  // The length is compared before it is narrowed to 8 bits; otherwise 280 would become 24 and
  // pass.
  if (!addr || ec != std::errc() || end != len.data() + len.size() || maskLen > addr->maxMaskLen()) {
    return std::nullopt;
  }
  IpAddrWithMask a;
  a.addr_ = *addr;
  a.maskLen_ = static_cast<Orb::U8>(maskLen);
  return a;
}

Orb::String8 IpAddrWithMask::stringValue() const {
  return addr_.stringValue().stringValue() + "/" + std::to_string(maskLen_);
}

std::ostream& operator<<(std::ostream& os, EthAddr const& a) { return os << a.stringValue(); }
std::ostream& operator<<(std::ostream& os, IntfId const& id) { return os << id.name(); }
std::ostream& operator<<(std::ostream& os, IpAddr const& a) { return os << a.stringValue(); }
std::ostream& operator<<(std::ostream& os, IpAddrWithMask const& a) { return os << a.stringValue(); }

}  // namespace Lan

std::size_t std::hash<Lan::EthAddr>::operator()(Lan::EthAddr const& a) const noexcept {
  Orb::U64 packed = 0;
  // Six bytes fill the low 48 bits, so different addresses never pack to the same number.
  for (Orb::U8 b : a.bytes()) packed = packed << 8 | b;
  return std::hash<Orb::U64>()(packed);
}
