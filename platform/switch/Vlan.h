#pragma once

#include <compare>
#include <concepts>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "platform/orb/Types.h"

namespace Vlan {

// A VLAN id of the switch: 1..4094 (0 and 4095 are reserved).
class VlanId {
 public:
  static constexpr Orb::U16 kMin = 1;
  static constexpr Orb::U16 kMax = 4094;

  VlanId() = default;  // VLAN 1, the switch's default VLAN
  // Any integer converts; one outside 1..4094 raises Orb::RangeException. The test is made on the value as
  // given, so 65537 does not wrap round to 1.
  template <std::integral T>
  VlanId(T v) : value_(static_cast<Orb::U16>(v)) {
    if (std::cmp_less(v, kMin) || std::cmp_greater(v, kMax)) throwRange();
  }

  // The decimal text of an id in 1..4094; empty for any other text.
  static std::optional<VlanId> parse(std::string_view text);

  Orb::U16 value() const { return value_; }

  friend bool operator==(VlanId const&, VlanId const&) = default;
  friend auto operator<=>(VlanId const&, VlanId const&) = default;

 private:
  [[noreturn]] static void throwRange();

  Orb::U16 value_ = kMin;
};

std::ostream& operator<<(std::ostream& os, VlanId const& id);

}  // namespace Vlan

template <>
struct std::hash<Vlan::VlanId> {
  std::size_t operator()(Vlan::VlanId const& id) const noexcept { return std::hash<Orb::U16>()(id.value()); }
};
