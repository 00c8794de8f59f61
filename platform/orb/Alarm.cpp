/*
 * Sets up the alarm on the loop's clock and disarms it before a pass can fire it.
 */
#include "platform/orb/Alarm.h"

#include "platform/orb/ActivityManager.h"

namespace Orb {

Alarm::Alarm(std::function<void()> action)
    : NotifieeConst(activityManager()->config()->clock()), action_(std::move(action)) {
  timeMinIs(Clock::kNever);
}

}  // namespace Orb
