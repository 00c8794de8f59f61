#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// How a backend call fails. The texts reach traces, the event log and the statuses: they never hold
// credentials.
namespace VmwareVI {

// How many bytes of a server's text a fault keeps.
inline constexpr std::size_t kMaxFaultText = 300;

// `text` whole when it holds at most `most` bytes (more than 3); otherwise cut at a character boundary,
// "..." marking the cut, to at most `most` bytes in all.
std::string cutText(std::string_view text, std::size_t most);

// `text` fit for one log line: control characters become blanks, and a text longer than kMaxFaultText
// is cut as cutText cuts it.
std::string boundedText(std::string_view text);

struct Fault {
  enum class Kind {
    unreachable,       // no answer from the server: the session is gone
    notAuthenticated,  // the server refuses the credentials or no longer knows the session
    failed,            // the server answered the call with an error; the session stands
  };
  // The texts may come from the server, whose faults can be of any size and hold anything.
  Fault(Kind k, std::string_view call, std::string_view reason)
      : kind(k), rpc(boundedText(call)), text(boundedText(reason)) {}

  // "call (reason)", for the message that names the failed call.
  std::string callAndReason() const { return rpc + " (" + text + ")"; }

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
