#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// How one exchange with a vSphere or vShield server fails. Texts never hold credentials.
namespace VmwareVI {

// A SOAP fault as a vSphere server sent it.
struct VimFault {
  std::string type;     // the fault's type, e.g. "InvalidLogin", "NotAuthenticated"
  std::string code;     // faultcode, e.g. "ServerFaultCode"
  std::string message;  // faultstring
};

struct VimError {
  enum class Kind {
    cannotConnect,   // no connection (refused, unresolvable, bad URL)
    tlsFailure,      // TLS handshake or certificate verification failed
    timeOut,         // connect or receive time-out
    httpStatus,      // an HTTP error status without a SOAP fault; `body` holds the start of the answer
    answerTooLarge,  // the answer passed the configured maximum size
    badAnswer,       // not a well-formed SOAP answer of the expected shape (HTML page, truncated XML...)
    fault,           // the server answered with a SOAP fault: see `fault`
    transport,       // any other transfer failure (connection reset, nothing received...)
    cancelled,       // the client was cancelled
  };
  Kind kind = Kind::transport;
  std::string message;
  long httpStatus = 0;
  std::string body;
  VimFault fault;

  bool isFault(std::string_view type) const { return kind == Kind::fault && fault.type == type; }
};

std::string_view kindName(VimError::Kind kind);
VimError badAnswer(std::string message);
// One line for traces and logs: kind, message, status or fault type.
std::string describe(VimError const& error);

// The value of an exchange, or its error.
template <class T>
class VimResult {
 public:
  VimResult(T value) : v_(std::move(value)) {}
  VimResult(VimError error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  T const& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  T const* operator->() const { return &value(); }
  VimError const& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, VimError> v_;
};

// An exchange without a value: empty on success.
using VimOutcome = std::optional<VimError>;

}  // namespace VmwareVI
