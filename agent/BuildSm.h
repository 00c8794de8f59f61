#pragma once

#include <tuple>

#include "platform/orb/Exception.h"
#include "platform/orb/Ptr.h"

namespace GuestWatch {

// How the agent's watchers are made: built on their inputs, initialised, then switched on.
template <class Sm, class... Inputs>
Orb::Ptr<Sm> buildSm(Inputs const&... inputs) {
  Orb::Ptr<Sm> sm = Orb::validPtr(Orb::Ptr<Sm>(new Sm(inputs...)));
  sm->handleInitialized();
  sm->hasNotificationActiveIs(true);
  return sm;
}

// Whether a child was built on the given inputs: `held` is what the child reads back, in the same order.
template <class... Held, class... Given>
bool sameInputs(std::tuple<Held...> const& held, Given const&... given) {
  return held == std::forward_as_tuple(given...);
}

}  // namespace GuestWatch
