#include "platform/switch/Vlan.h"

#include "platform/orb/Exception.h"

namespace Vlan {

void VlanId::throwRange() { throw Orb::RangeException("VlanId::value < 1 or > 4094 not allowed"); }

std::ostream& operator<<(std::ostream& os, VlanId const& id) { return os << id.value(); }

}  // namespace Vlan
