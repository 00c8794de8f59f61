#pragma once

#include "platform/orb/Children.h"
#include "platform/orb/Types.h"

namespace GuestWatch {

// Removes the machine under `key`, switched off, and hands it back: one that removes itself lives on until
// its handler returns.
template <class R>
Orb::Ptr<R> endedDel(Orb::ChildMap<Orb::Name, R>& machines, Orb::Name const& key) {
  auto old = machines.del(key);
  if (old) old->hasNotificationActiveIs(false);
  return old;
}

}  // namespace GuestWatch
