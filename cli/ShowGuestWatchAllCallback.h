#pragma once

#include "VmwareViRequests.h"
#include "cli/ShowGuestWatchCallback.h"

namespace GuestWatch {

// "show guestwatch all".
class ShowGuestWatchAllCallback : public ShowGuestWatchCallback {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchAllCallback>;

  ShowGuestWatchAllCallback(Orb::Name const& name, Orb::String8 const& commandType);

  void guestWatchSessSmIs(Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm);

  void handleCommand(Orb::U32 socket, Orb::String8 command) override;
  // The show-all command sends no requests: an answer routed here is only traced.
  void handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& response);

  char const* orbTypeName() const override { return "GuestWatch::ShowGuestWatchAllCallback"; }
};

}  // namespace GuestWatch
