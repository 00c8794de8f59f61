#include "cli/ShowGuestWatchInterfaceCallback.h"

namespace GuestWatch {

ShowGuestWatchInterfaceCallback::ShowGuestWatchInterfaceCallback(Orb::Name const& name, Orb::String8 const& commandType)
    : ShowGuestWatchCallback(name, commandType) {}

void ShowGuestWatchInterfaceCallback::handleCommand(Orb::U32, Orb::String8) {}

void ShowGuestWatchInterfaceCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const&) {}

}  // namespace GuestWatch
