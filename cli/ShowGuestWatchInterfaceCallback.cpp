#include "cli/ShowGuestWatchInterfaceCallback.h"

#include "cli/CommandPrefix.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void ShowGuestWatchInterfaceCallback::handleCommand(Orb::U32 socket, Orb::String8 cmd) {
  GW_TRACE(8, "virtual void GuestWatch::ShowGuestWatchInterfaceCallback::handleCommand(U32, Orb::String) socket: "
                  << socket << " cmd: " << Orb::printable(cmd.stringValue()));
  commandAccepted(socket, cmd, "show guestwatch interface");
}

void ShowGuestWatchInterfaceCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const&) {}

}  // namespace GuestWatch
