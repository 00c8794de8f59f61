#pragma once

#include "platform/orb/Children.h"

namespace GuestWatch {

// The inventory may replace the object under a name while no notification reaches the owner (it was
// switched off, or its reactor rebound): the child on the old object goes, so that one can follow the new.
template <class Child, class E>
void dropChildOnOther(Orb::ChildMap<Orb::Name, Child>& children, Orb::Name const& name, E const& entity,
                      Orb::Ptr<typename E::element_type const> (Child::*followed)() const) {
  if (auto const held = children(name); held && !(((*held).*followed)() == entity)) children.del(name);
}

}  // namespace GuestWatch
