#include "cli/ShowGuestWatchVmCallback.h"

#include "cli/CommandPrefix.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void ShowGuestWatchVmCallback::handleCommand(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(5, "virtual void GuestWatch::ShowGuestWatchVmCallback::handleCommand(U32, Orb::String) socket: "
                  << socket << " cmd: " << Orb::printable(cmd.stringValue()));
  commandAccepted(socket, cmd, "show guestwatch vm");
}

void ShowGuestWatchVmCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const&) {}

}  // namespace GuestWatch
