/*
 * Checks the whole text and its range before the activity manager is told, so a refused value
 * leaves the loop's scale as it was.
 */
#include "platform/orb/TimeScale.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/orb/ActivityManager.h"

namespace Orb {

double timeScaleFromEnvironment() {
  char const* text = std::getenv(kTimeScaleVariable);
  // An unset or empty variable returns before the manager is touched.
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  double const scale = std::strtod(text, &end);
  // NaN fails both comparisons.
  if (*end != '\0' || !(scale >= 1.0 && scale <= kMaxTimeScale))
    throw std::invalid_argument(std::string(kTimeScaleVariable) + "=\"" + text + "\" refused: a number from 1 to " +
                                std::to_string(static_cast<int>(kMaxTimeScale)) + " is expected");
  activityManager()->timeScaleIs(scale);
  return scale;
}

}  // namespace Orb
