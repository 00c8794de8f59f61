/*
 * Parsing tests the range before it builds an id, so an unfit text gives an empty optional rather
 * than the range exception the constructor raises.
 */
#include "platform/switch/Vlan.h"

#include "platform/orb/Exception.h"
#include "platform/switch/Decimal.h"

namespace Vlan {

std::optional<VlanId> VlanId::parse(std::string_view text) {
  auto const v = SwitchText::decimal<unsigned>(text);
  if (!v || *v < kMin || *v > kMax) return std::nullopt;
  return VlanId(*v);
}

void VlanId::throwRange() { throw Orb::RangeException("VlanId::value < 1 or > 4094 not allowed"); }

std::ostream& operator<<(std::ostream& os, VlanId const& id) { return os << id.value(); }

}  // namespace Vlan
