#pragma once

#include "platform/orb/Exception.h"
#include "platform/orb/Ptr.h"

// What the agent's state machines share: building, starting and switching themselves and their reactor
// slots and single children. A slot is visited only when it holds something, in the order given.
namespace GuestWatch {

// Records `on` as the machine's own notifications-active flag; false when it had that value already, in
// which case the machine passes nothing on.
inline bool ownNotificationActiveIs(Orb::PtrInterface& sm, bool on) {
  if (on == sm.hasNotificationActive()) return false;
  sm.Orb::PtrInterface::hasNotificationActiveIs(on);
  return true;
}

template <class... Slot>
void notificationActiveIs(bool on, Slot const&... slots) {
  ((slots ? slots->hasNotificationActiveIs(on) : void()), ...);
}

template <class... Slot>
void zombieReactorsIs(bool on, Slot const&... slots) {
  ((slots ? slots->orbDoZombieReactors(on) : void()), ...);
}

// A machine's zombie state: on a change, its reactors first, then the machine itself.
template <class... Slot>
void zombieStateIs(Orb::PtrInterface& sm, bool on, Slot const&... reactors) {
  if (on == sm.orbMarkedForDeletion()) return;
  zombieReactorsIs(on, reactors...);
  sm.orbMarkedForDeletionIs(on);
}

// A reactor of `owner` bound to `notifier`, with its notifications on; no handler runs.
template <class R, class N, class Owner>
Orb::Ptr<R> newReactor(N const& notifier, Owner* owner) {
  Orb::Ptr<R> reactor(new R(notifier, owner));
  reactor->hasNotificationActiveIs(true);
  return reactor;
}

// A new machine built on `inputs`, initialised and then switched on.
template <class Sm, class... Input>
Orb::Ptr<Sm> startedSm(Input const&... inputs) {
  Orb::Ptr<Sm> const sm(new Sm(inputs...));
  sm->handleInitialized();
  sm->hasNotificationActiveIs(true);
  return Orb::validPtr(sm);
}

// Clears the reactors' back pointers, so that nothing reaches an owner that is going.
template <class... Slot>
void orphanReactors(Slot const&... slots) {
  ((slots ? slots->ownerIs(nullptr) : void()), ...);
}

// The entity a watched input was given as (a T): reactors keep their notifier read-only, as a U.
template <class T, class U>
Orb::Ptr<T> writable(Orb::Ptr<U const> const& p) {
  return Orb::Ptr<T>(static_cast<T*>(const_cast<U*>(p.ptr())));
}

}  // namespace GuestWatch
