/*
 * Builds the messages of the refusals that templates such as validPtr and sameInputs raise.
 */
#include "platform/orb/Exception.h"

namespace Orb {

void throwNullValidPtr() { throw RangeException("null ValidPtr"); }

// The new value comes before the current one; both are strings, so swapped arguments would
// compile.
void throwNameInUseException(std::string const& attribute, std::string const& newValue,
                             std::string const& currentValue) {
  throw NameInUseException("Reinstantiating the pointer interface where constructor parameter attribute _" + attribute +
                           " has a different value of " + newValue + " than the current value of " + currentValue +
                           " not allowed");
}

// ModelTest compares this whole message, down to its last character.
void throwNullMutatorArgument(std::string const& attribute, std::string const& qualifiedType) {
  throw RangeException("null _" + attribute + " parameter to mutator for " + qualifiedType + "::" + attribute +
                       " not allowed\"");
}

}  // namespace Orb
