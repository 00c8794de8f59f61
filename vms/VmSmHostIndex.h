#pragma once

#include <unordered_map>
#include <vector>

#include "platform/orb/Ptr.h"
#include "platform/orb/Types.h"

namespace GuestWatch {

class VmSm;

// The VM machines of each host, in the order the machines were made, which is the order of the session's
// collection: work for one host's VMs need not walk every VM. Each machine files itself as its VM moves.
class VmSmHostIndex {
 public:
  // The place of the next machine made.
  Orb::U64 nextOrder() { return nextOrder_++; }
  // Moves the machine from one host's list to another's; an empty name is no list.
  void moveIs(VmSm& vmSm, Orb::Name const& from, Orb::Name const& to);
  // Held counted, so that a walk survives a machine leaving meanwhile.
  std::vector<Orb::Ptr<VmSm>> vmSms(Orb::Name const& host) const;

 private:
  std::unordered_map<Orb::Name, std::vector<VmSm*>> byHost_;
  Orb::U64 nextOrder_ = 0;
};

}  // namespace GuestWatch
