/*
 * Connects clocks and their reactors to the activity manager, which supplies the time, the time
 * scale and the queue where timers are armed and disarmed.
 */
#include "platform/orb/Clock.h"

#include "platform/orb/ActivityManager.h"

namespace Orb {

double Clock::now() const { return activityManager()->now(); }

std::string Clock::attributeString(AttributeId id) const {
  return id == kNowAttr ? std::string("now") : Entity::attributeString(id);
}

Clock::NotifieeConst::NotifieeConst(Orb::Ptr<Clock const> const& n) : NotifieeBase(kOrbLevel) {
  orbBind(n);
  activityManager()->timers().arm(*this, 0.0);
}

Clock::NotifieeConst::~NotifieeConst() { activityManager()->timers().disarm(*this); }

void Clock::NotifieeConst::timeMinIs(double const& t) { activityManager()->timers().arm(*this, t); }

double now() { return activityManager()->now(); }

// At a time scale of 10, 2 real seconds become 20 clock seconds; realSeconds divides them back to
// 2.
double clockSeconds(double realSeconds) { return realSeconds * activityManager()->timeScale(); }

double realSeconds(double clockSeconds) { return clockSeconds / activityManager()->timeScale(); }

}  // namespace Orb
