#include "cli/ShowGuestWatchVmCallback.h"

namespace GuestWatch {

ShowGuestWatchVmCallback::ShowGuestWatchVmCallback(Orb::Name const& name, Orb::String8 const& commandType)
    : ShowGuestWatchCallback(name, commandType) {}

void ShowGuestWatchVmCallback::handleCommand(Orb::U32, Orb::String8) {}

void ShowGuestWatchVmCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const&) {}

}  // namespace GuestWatch
