#pragma once

#include <array>
#include <compare>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "platform/orb/Types.h"

// Network value types of the switch. Every type has one canonical text (`stringValue()`); a parse gives an
// empty optional on a text it cannot read, so the caller decides how to report it.
namespace Lan {

// A MAC address. Canonical text: lower-case hex pairs joined by ":", e.g. "00:50:56:aa:bb:cc".
// Read texts: that form in either case, pairs joined by "-", or Cisco's dotted "0050.56aa.bbcc";
// blanks around the address are ignored (a command line may end in them).
class EthAddr {
 public:
  using Bytes = std::array<Orb::U8, 6>;

  EthAddr() = default;  // 00:00:00:00:00:00
  explicit EthAddr(Bytes const& bytes) : bytes_(bytes) {}

  static std::optional<EthAddr> parse(std::string_view text);

  Orb::String8 stringValue() const;
  // Never throws: an empty or malformed text leaves the all-zero address and returns false.
  bool stringValueIs(Orb::String8 const& text);

  Bytes const& bytes() const { return bytes_; }
  bool isZero() const { return *this == EthAddr(); }

  friend bool operator==(EthAddr const&, EthAddr const&) = default;
  friend auto operator<=>(EthAddr const&, EthAddr const&) = default;

 private:
  Bytes bytes_{};
};

// A switch interface, named by its interface name ("Ethernet1", "Port-Channel10"); the zero id has an empty name.
class IntfId {
 public:
  IntfId() = default;
  IntfId(Orb::Name name) : name_(std::move(name)) {}

  // Every text names an interface (the generic state load reads keys with it).
  static std::optional<IntfId> parse(std::string_view text) { return IntfId(Orb::Name(text)); }

  Orb::String8 stringValue() const { return name_; }
  Orb::Name const& name() const { return name_; }
  bool isZero() const { return name_.empty(); }

  friend bool operator==(IntfId const&, IntfId const&) = default;
  friend auto operator<=>(IntfId const&, IntfId const&) = default;

 private:
  Orb::Name name_;
};

// An IPv4 or IPv6 address; the unset address is 0.0.0.0. Texts are those of inet_pton/inet_ntop.
class IpAddr {
 public:
  IpAddr() = default;

  static std::optional<IpAddr> parse(std::string_view text);

  Orb::String8 stringValue() const;
  bool isV6() const { return v6_; }
  // Longest mask an address of this family takes.
  Orb::U8 maxMaskLen() const { return v6_ ? 128 : 32; }

  friend bool operator==(IpAddr const&, IpAddr const&) = default;
  friend auto operator<=>(IpAddr const&, IpAddr const&) = default;

 private:
  bool v6_ = false;
  std::array<Orb::U8, 16> bytes_{};  // an IPv4 address uses the first 4
};

// An address with its mask length. Text: the address, "/", the length in decimal ("10.1.2.3/24");
// the unset value reads "0.0.0.0/0".
class IpAddrWithMask {
 public:
  IpAddrWithMask() = default;

  // Refuses a text without "/", a bad address, or a length beyond the family's (32 or 128).
  static std::optional<IpAddrWithMask> parse(std::string_view text);

  Orb::String8 stringValue() const;
  IpAddr const& addr() const { return addr_; }
  Orb::U8 maskLen() const { return maskLen_; }

  friend bool operator==(IpAddrWithMask const&, IpAddrWithMask const&) = default;

 private:
  IpAddr addr_;
  Orb::U8 maskLen_ = 0;
};

std::ostream& operator<<(std::ostream& os, EthAddr const& a);
std::ostream& operator<<(std::ostream& os, IntfId const& id);
std::ostream& operator<<(std::ostream& os, IpAddr const& a);
std::ostream& operator<<(std::ostream& os, IpAddrWithMask const& a);

}  // namespace Lan

template <>
struct std::hash<Lan::EthAddr> {
  std::size_t operator()(Lan::EthAddr const& a) const noexcept;
};
template <>
struct std::hash<Lan::IntfId> {
  std::size_t operator()(Lan::IntfId const& id) const noexcept { return std::hash<Orb::Name>()(id.name()); }
};
