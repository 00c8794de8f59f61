/*
 * Counts admissions per key in fixed windows, sweeping closed ones as the table grows.
 */
#include "platform/orb/RateLimiter.h"

#include <algorithm>

namespace Orb {

// Fractions are cut, so 2.9 gives 2; the cap keeps the conversion within U32.
RateLimiter::RateLimiter(double interval, double burst)
    : interval_(interval), burst_(burst >= 2.0 ? static_cast<U32>(std::min(burst, 1e9)) : 1u) {}

bool RateLimiter::admit(U32 key, double now) {
  if (!(interval_ > 0.0)) return true;
  auto it = windows_.find(key);
  if (it == windows_.end()) {
    if (windows_.size() >= pruneAt_) prune(now);
    windows_.emplace(key, Window{now, 1});
    return true;
  }
  Window& w = it->second;
  if (closed(w, now)) {
    w = Window{now, 1};
    return true;
  }
  if (w.count >= burst_) return false;
  ++w.count;
  return true;
}

void RateLimiter::prune(double now) {
  std::erase_if(windows_, [&](auto const& entry) { return closed(entry.second, now); });
  // Doubling the surviving size spaces out sweeps when few windows have closed.
  pruneAt_ = std::max(kPruneAt, 2 * windows_.size());
}

}  // namespace Orb
