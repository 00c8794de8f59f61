#pragma once

#include <utility>

#include "platform/orb/Exception.h"
#include "platform/orb/Ptr.h"

namespace VmwareVI {

// What every factory of the library returns: a new counted object, never null.
template <class T, class... Args>
Orb::Ptr<T> make(Args&&... args) {
  return Orb::validPtr(Orb::Ptr<T>(new T(std::forward<Args>(args)...)));
}

}  // namespace VmwareVI
