#include "cli/ShowGuestWatchVmCallback.h"

namespace GuestWatch {

void ShowGuestWatchVmCallback::handleCommand(Orb::U32, Orb::String8) {}

void ShowGuestWatchVmCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const&) {}

}  // namespace GuestWatch
