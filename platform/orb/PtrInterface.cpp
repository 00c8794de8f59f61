/*
 * Reports an object's demangled run-time type, not the static base.
 */
#include "platform/orb/Entity.h"

namespace Orb {

std::string PtrInterface::fwkType() const { return demangle(typeid(*this)); }

}  // namespace Orb
