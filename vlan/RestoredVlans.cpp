#include "vlan/RestoredVlans.h"

namespace GuestWatch::Vlan {

std::optional<RestoredVlans> RestoredVlans::of(Bridging::Input::AllowedVlans const& allowed,
                                               Bridging::Input::VlanIdSet const& inUse) {
  RestoredVlans restored;
  for (auto it = allowed.vlansIteratorConst(); it; ++it) {
    BrixUtils::VlanIdSet::Ptr const set(new BrixUtils::VlanIdSet());
    BrixUtils::computeVlanSet(set, it.value());
    if (!set->empty()) restored.byIntf_.emplace(it.key(), set);
  }
  BrixUtils::computeVlanSet(restored.inUse_, inUse.vlans());
  if (restored.byIntf_.empty() && restored.inUse_->empty()) return std::nullopt;
  return restored;
}

void RestoredVlans::doAddIntfVlans(Lan::IntfId const& id, BrixUtils::VlanIdSet& set,
                                   BrixUtils::VlanIdSet const& range) const {
  if (auto const it = byIntf_.find(id); it != byIntf_.end()) set.doAddWithin(*it->second, range);
}

void RestoredVlans::doAddInUse(BrixUtils::VlanIdSet& set, BrixUtils::VlanIdSet const& range) const {
  set.doAddWithin(*inUse_, range);
}

}  // namespace GuestWatch::Vlan
