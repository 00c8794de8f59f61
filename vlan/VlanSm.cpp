#include "vlan/VlanSm.h"

#include "platform/orb/Exception.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace GuestWatch::Vlan {

VlanSm::VlanSm(Inputs const& in)
    : dynAllowedVlans_(in.dynAllowedVlans),
      vlanIdSet_(in.vlanIdSet),
      bridgingConfig_(in.bridgingConfig),
      netStatus_(in.netStatus),
      soapThread_(in.soapThread),
      vlanMembersTable_(in.vlanMembersTable) {
  orbVi_.is(in.vi, this);
  orbViConfig_.is(in.viConfig, this);
  orbStatus_.is(in.status, this);
}

VlanSm::~VlanSm() { orbTearDown(); }

}  // namespace GuestWatch::Vlan
