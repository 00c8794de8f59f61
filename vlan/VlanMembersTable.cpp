/*
 * Builds the membership table and single entries on the heap and passes each new pointer through
 * Orb::validPtr before returning it.
 */
#include "vlan/VlanMembersTable.h"

#include "platform/orb/Exception.h"

namespace GuestWatch::Vlan {

VlanMembersTable::Ptr vlanMembersTableFactory(Orb::Name const& name) {
  return Orb::validPtr(VlanMembersTable::Ptr(new VlanMembersTable(name)));
}

VlanMembers::Ptr vlanMembersFactory(Orb::Name const& name, Orb::U16 vlanId) {
  return Orb::validPtr(VlanMembers::Ptr(new VlanMembers(name, vlanId)));
}

}  // namespace GuestWatch::Vlan
