#pragma once

#include <unordered_map>

#include "platform/orb/Types.h"

namespace Orb {

// Admits at most `burst` occurrences per key in each window of `interval` seconds; a window opens with
// the first occurrence after the previous one closed. An interval of 0 or less admits everything.
// Time going backwards opens a new window. Loop thread only.
class RateLimiter {
 public:
  RateLimiter(double interval, double burst);

  bool admit(U32 key, double now);

 private:
  struct Window {
    double start;
    U32 count;
  };
  // Keys whose window has closed are dropped whenever the table doubles past this.
  static constexpr std::size_t kPruneAt = 4096;

  bool closed(Window const& w, double now) const { return now < w.start || now - w.start >= interval_; }
  void prune(double now);

  double interval_;
  U32 burst_;
  std::unordered_map<U32, Window> windows_;
  std::size_t pruneAt_ = kPruneAt;
};

}  // namespace Orb
