#pragma once

#include <type_traits>
#include <utility>

#include "platform/orb/Exception.h"
#include "platform/orb/Ptr.h"

namespace Orb {

class NotifieeBase;
class StateMachineBase;

// How every counted object is made: a new one, never null. A state machine is then initialised (where it has
// a start-up handler) and switched on; a reactor is switched on. Neither runs anything while constructed.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
  Ptr<T> const made = validPtr(Ptr<T>(new T(std::forward<Args>(args)...)));
  if constexpr (std::is_base_of_v<StateMachineBase, T>) {
    if constexpr (requires { made->handleInitialized(); }) made->handleInitialized();
  }
  if constexpr (std::is_base_of_v<StateMachineBase, T> || std::is_base_of_v<NotifieeBase, T>)
    made->hasNotificationActiveIs(true);
  return made;
}

}  // namespace Orb
