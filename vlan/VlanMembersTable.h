#pragma once

#include "vlan/VlanMembership.h"

namespace GuestWatch::Vlan {

// A new, empty membership table; the agent has one, "vlantable".
VlanMembersTable::Ptr vlanMembersTableFactory(Orb::Name const& name);

// A detached entry with no interface; the table makes its own entries through vlanMembersIs.
VlanMembers::Ptr vlanMembersFactory(Orb::Name const& name, Orb::U16 vlanId);

}  // namespace GuestWatch::Vlan
