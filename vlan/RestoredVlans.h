#pragma once

#include <map>
#include <optional>

#include "platform/switch/AllowedVlans.h"
#include "platform/switch/BrixUtils.h"

namespace GuestWatch::Vlan {

// What an earlier run of the agent left in the two bridging inputs, as the state file brings them back at a
// restart: each interface's allowed VLANs and the VLANs in use. The VLAN machine keeps them beside what this
// run computes until the interface status is whole again, so that a restart takes no VLAN away from traffic.
class RestoredVlans {
 public:
  // Nothing when the earlier run left no VLAN.
  static std::optional<RestoredVlans> of(Bridging::Input::AllowedVlans const& allowed,
                                         Bridging::Input::VlanIdSet const& inUse);

  // Adds to `set` the VLANs the earlier run gave the interface that `range` holds.
  void doAddIntfVlans(Lan::IntfId const& id, BrixUtils::VlanIdSet& set, BrixUtils::VlanIdSet const& range) const;
  // Adds to `set` the VLANs the earlier run used that `range` holds.
  void doAddInUse(BrixUtils::VlanIdSet& set, BrixUtils::VlanIdSet const& range) const;
  // The interface left: what it carried is not kept any more.
  void intfDel(Lan::IntfId const& id) { byIntf_.erase(id); }

 private:
  std::map<Lan::IntfId, BrixUtils::VlanIdSet::Ptr> byIntf_;
  BrixUtils::VlanIdSet::Ptr inUse_{new BrixUtils::VlanIdSet()};
};

}  // namespace GuestWatch::Vlan
