#include "cli/ShowGuestWatchDebugCallback.h"

namespace GuestWatch {

void ShowGuestWatchDebugCallback::handleCommand(Orb::U32, Orb::String8) {}

}  // namespace GuestWatch
