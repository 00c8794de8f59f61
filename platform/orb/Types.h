/*
 * Supplies fixed-width integer aliases and two text types, each owning one std::string. Both turn
 * a null character pointer into empty text, and both compare, print and hash through that string,
 * so either can be a key in ordered and unordered containers.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace Orb {

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using S32 = std::int32_t;
using S64 = std::int64_t;

// Counted byte text. Absent text and empty text are the same value.
class String8 {
 public:
  String8() = default;
  // Null is tested first because building a std::string from a null pointer is undefined.
  String8(char const* s) : text_(s ? s : "") {}
  String8(std::string s) : text_(std::move(s)) {}
  String8(std::string_view s) : text_(s) {}

  // The pointer stays valid only while this object lives and its text is unchanged.
  char const* charPtr() const { return text_.c_str(); }
  std::string const& stringValue() const { return text_; }
  operator std::string const&() const { return text_; }
  // Counts bytes, not characters: a two-byte UTF-8 letter adds 2.
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  friend bool operator==(String8 const&, String8 const&) = default;
  friend auto operator<=>(String8 const&, String8 const&) = default;

 private:
  std::string text_;
};

using String = String8;

// Key of nearly every collection: exact byte-wise equality and order.
class Name {
 public:
  Name() = default;
  Name(char const* s) : text_(s ? s : "") {}
  Name(std::string s) : text_(std::move(s)) {}
  Name(std::string_view s) : text_(s) {}
  Name(String8 const& s) : text_(s.stringValue()) {}

  char const* charPtr() const { return text_.c_str(); }
  std::string const& stringValue() const { return text_; }
  operator String8() const { return String8(text_); }
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  friend bool operator==(Name const&, Name const&) = default;
  // Order is that of std::string: "B" sorts before "a", and "a" before "ab".
  friend auto operator<=>(Name const&, Name const&) = default;

 private:
  std::string text_;
};

inline std::ostream& operator<<(std::ostream& os, String8 const& s) { return os << s.stringValue(); }
inline std::ostream& operator<<(std::ostream& os, Name const& n) { return os << n.stringValue(); }

}  // namespace Orb

// Hashing must agree with operator==: equal names hold equal strings and so hash alike.
template <>
struct std::hash<Orb::Name> {
  std::size_t operator()(Orb::Name const& n) const noexcept { return std::hash<std::string>()(n.stringValue()); }
};
template <>
struct std::hash<Orb::String8> {
  std::size_t operator()(Orb::String8 const& s) const noexcept { return std::hash<std::string>()(s.stringValue()); }
};
