#include "cli/ShowGuestWatchAllCallback.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void ShowGuestWatchAllCallback::guestWatchSessSmIs(Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm) {
  ShowGuestWatchCallback::guestWatchSessSmIs(guestWatchSessSm.ptr());
}

void ShowGuestWatchAllCallback::handleCommand(Orb::U32, Orb::String8) {}

void ShowGuestWatchAllCallback::handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& response) {
  GW_TRACE(8,
           "void GuestWatch::ShowGuestWatchAllCallback::handleResponse(const VmwareVI::WebServiceResponse::PtrConst&)"
               << " response: " << response->name());
}

}  // namespace GuestWatch
