#pragma once

#include "cli/ShowCallbacks.h"
#include "platform/vmwarevi/VmwareViRequests.h"

namespace GuestWatch {

// "show guestwatch all".
class ShowGuestWatchAllCallback : public ShowGuestWatchAllCallbackModel {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchAllCallback>;

  using ShowGuestWatchAllCallbackModel::ShowGuestWatchAllCallbackModel;

  void guestWatchSessSmIs(Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm);

  void handleCommand(Orb::U32 socket, Orb::String8 command) override;
  // The show-all command sends no requests: an answer routed here is only traced.
  void handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& response);
};

}  // namespace GuestWatch
