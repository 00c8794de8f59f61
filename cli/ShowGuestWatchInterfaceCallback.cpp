#include "cli/ShowGuestWatchInterfaceCallback.h"

namespace GuestWatch {

void ShowGuestWatchInterfaceCallback::handleCommand(Orb::U32, Orb::String8) {}

void ShowGuestWatchInterfaceCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const&) {}

}  // namespace GuestWatch
