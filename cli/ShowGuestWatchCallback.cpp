/*
 * Keeps the session back pointer and notifies only on a real change, after storing the new value,
 * so a handler that reads it sees the new session.
 */
#include "cli/ShowGuestWatchCallback.h"

namespace GuestWatch {

void ShowGuestWatchCallback::guestWatchSessSmIs(GuestWatchSessSm* guestWatchSessSm) {
  if (guestWatchSessSm == guestWatchSessSm_) return;
  guestWatchSessSm_ = guestWatchSessSm;
  orbNotify<NotifieeConst>(kOrbLevel, [](NotifieeConst& n) { n.onGuestWatchSessSm(); });
}

// Names the one attribute added here and leaves other ids to the base class.
std::string ShowGuestWatchCallback::attributeString(Orb::AttributeId id) const {
  return id == kGuestWatchSessSmAttr ? "guestWatchSessSm" : Agent::AgentCommandCallback::attributeString(id);
}

}  // namespace GuestWatch
