#pragma once

#include <optional>

#include "platform/vmwarevi/Backend.h"

namespace VmwareVI {

// Paces the logins of one connection that the server refuses, so that a server that locks an account
// after a few failures does not lock it: after a refusal the same credentials go to the server again no
// sooner than kFirstWait seconds later, each further refusal doubling the wait up to kLongestWait. Other
// credentials, or a login that succeeds, start afresh. Times are the activity clock's. Worker thread.
class LoginBackoff {
 public:
  static constexpr double kFirstWait = 5.0;
  static constexpr double kLongestWait = 300.0;

  // Whether a login with `c` may go to the server at `now`.
  bool allows(Credentials const& c, double now) const;
  // The server refused `c` at `now`.
  void refusedAt(Credentials const& c, double now);
  void succeeded() { refused_.reset(); }

 private:
  std::optional<Credentials> refused_;
  double wait_ = 0.0;
  double notBefore_ = 0.0;
};

}  // namespace VmwareVI
