#pragma once

#include <stdexcept>
#include <string>

#include "platform/orb/Types.h"

namespace Orb {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value out of its range, a null pointer where an object is required.
class RangeException : public Exception {
 public:
  using Exception::Exception;
};

// A child re-created under its key with other constructor inputs.
class NameInUseException : public Exception {
 public:
  using Exception::Exception;
};

class OperationNotSupportedException : public Exception {
 public:
  using Exception::Exception;
};

class UnexpectedArgumentException : public Exception {
 public:
  using Exception::Exception;
};

class TypeException : public Exception {
 public:
  using Exception::Exception;
};

class ErrnoException : public Exception {
 public:
  ErrnoException(int err, String8 const& text) : Exception(text.stringValue()), errnoValue_(err) {}
  int errnoValue() const { return errnoValue_; }

 private:
  int errnoValue_;
};

[[noreturn]] void throwNullValidPtr();
[[noreturn]] void throwNameInUseException(std::string const& attribute, std::string const& newValue,
                                          std::string const& currentValue);
// A null pointer given to a pointer-collection mutator.
[[noreturn]] void throwNullMutatorArgument(std::string const& attribute, std::string const& qualifiedType);

// The result of every factory or creator: never null.
template <class P>
P const& validPtr(P const& p) {
  if (!p) throwNullValidPtr();
  return p;
}

}  // namespace Orb
