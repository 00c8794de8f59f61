#include "cli/ShowGuestWatchDebugCallback.h"

namespace GuestWatch {

ShowGuestWatchDebugCallback::ShowGuestWatchDebugCallback(Orb::Name const& name, Orb::String8 const& commandType)
    : ShowGuestWatchCallback(name, commandType) {}

void ShowGuestWatchDebugCallback::handleCommand(Orb::U32, Orb::String8) {}

}  // namespace GuestWatch
