#pragma once

#include "platform/orb/Children.h"
#include "platform/orb/Types.h"

namespace GuestWatch {

// Keyed machines built on outside data (resolvers, the machine of one vmknic): the inventory or the status
// may put another object under a kept key, so another input replaces the machine (the old one goes first)
// instead of being refused.
template <class R>
Orb::Ptr<R> replacingIs(Orb::ChildMap<Orb::Name, R>& machines, Orb::Name const& key, typename R::Inputs const& in) {
  if (auto const held = machines(key); held && !(held->inputs() == in)) machines.del(key);
  return machines.is(key, in);
}

// Removes the machine under `key`, switched off, and hands it back: one that removes itself lives on until
// its handler returns.
template <class R>
Orb::Ptr<R> endedDel(Orb::ChildMap<Orb::Name, R>& machines, Orb::Name const& key) {
  auto old = machines.del(key);
  if (old) old->hasNotificationActiveIs(false);
  return old;
}

}  // namespace GuestWatch
