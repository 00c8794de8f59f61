/*
 * Keeps one list of machines per host, sorted by the machines' order numbers, and moves a machine
 * between lists by binary search. A host's entry in the map goes with its last machine, and a
 * lookup for a host without one gives an empty vector.
 */
#include "vms/VmSmHostIndex.h"

#include <algorithm>

#include "vms/VmSm.h"

namespace GuestWatch {
namespace {

bool before(VmSm const* a, VmSm const* b) { return a->hostIndexOrder() < b->hostIndexOrder(); }

}  // namespace

void VmSmHostIndex::moveIs(VmSm& vmSm, Orb::Name const& from, Orb::Name const& to) {
  if (from == to) return;
  if (auto const it = byHost_.find(from); it != byHost_.end()) {
    auto& list = it->second;
    auto const at = std::lower_bound(list.begin(), list.end(), &vmSm, before);
    if (at != list.end() && *at == &vmSm) list.erase(at);
    if (list.empty()) byHost_.erase(it);
  }
  if (to == Orb::Name()) return;
  auto& list = byHost_[to];
  // A machine of order 1 entering a list of orders 0 and 2 lands between them.
  list.insert(std::upper_bound(list.begin(), list.end(), &vmSm, before), &vmSm);
}

std::vector<Orb::Ptr<VmSm>> VmSmHostIndex::vmSms(Orb::Name const& host) const {
  auto const it = byHost_.find(host);
  if (it == byHost_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

}  // namespace GuestWatch
