#pragma once

#include <compare>
#include <optional>
#include <ostream>
#include <string_view>

#include "platform/orb/Types.h"
#include "platform/switch/Decimal.h"

namespace Vxlan {

// A VXLAN network identifier, or none. Read as its 32-bit value, 0 meaning none. The value is kept as
// given: a VNI from the network manager is never refused here.
class VniOrNone {
 public:
  VniOrNone() = default;
  VniOrNone(Orb::U32 vni) : value_(vni) {}

  // The decimal text of the 32-bit value (the generic state load reads it back).
  static std::optional<VniOrNone> parse(std::string_view text) {
    auto const v = SwitchText::decimal<Orb::U32>(text);
    return v ? std::optional<VniOrNone>(*v) : std::nullopt;
  }

  Orb::U32 value() const { return value_; }
  bool isNone() const { return value_ == 0; }

  friend bool operator==(VniOrNone const&, VniOrNone const&) = default;
  friend auto operator<=>(VniOrNone const&, VniOrNone const&) = default;

 private:
  Orb::U32 value_ = 0;
};

inline std::ostream& operator<<(std::ostream& os, VniOrNone const& v) { return os << v.value(); }

}  // namespace Vxlan
