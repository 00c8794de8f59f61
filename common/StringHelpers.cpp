#include "common/StringHelpers.h"

#include <cmath>

namespace GuestWatch {

std::string formatDisplay(std::string const& text) { return text.empty() ? "--" : text; }

int numberOfDigits(double value) {
  if (std::isnan(value) || std::isinf(value)) return 3;
  double const magnitude = std::trunc(std::fabs(value));
  // Powers of ten are exact doubles up to 1e22, which covers every 64-bit counter; beyond that the
  // logarithm is as exact as the value itself.
  constexpr double kExactLimit = 1e22;
  if (magnitude >= kExactLimit) return static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  int digits = 1;
  for (double power = 10.0; power <= magnitude; power *= 10.0) ++digits;
  return digits;
}

int numberOfDigits(std::uint64_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

}  // namespace GuestWatch
