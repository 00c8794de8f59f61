#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// How a backend call fails. The texts reach traces and the event log: they never hold credentials.
namespace VmwareVI {

struct Fault {
  enum class Kind {
    unreachable,       // no answer from the server: the session is gone
    notAuthenticated,  // the server refuses the credentials or no longer knows the session
    failed,            // the server answered the call with an error; the session stands
  };
  Kind kind;
  std::string rpc;  // the call, e.g. "WaitForUpdatesEx"
  std::string text;
};

// A call without a result: empty on success.
using Outcome = std::optional<Fault>;

// A call with a result, or its fault.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Fault fault) : v_(std::move(fault)) {}

  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  Fault const& fault() const { return std::get<1>(v_); }

 private:
  std::variant<T, Fault> v_;
};

}  // namespace VmwareVI
