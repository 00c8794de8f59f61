#include "cli/ShowGuestWatchDebugCallback.h"

#include "cli/CommandPrefix.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void ShowGuestWatchDebugCallback::handleCommand(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(8, "virtual void GuestWatch::ShowGuestWatchDebugCallback::handleCommand(U32, Orb::String)");
  commandAccepted(socket, cmd, "show guestwatch debug");
}

}  // namespace GuestWatch
