#pragma once

#include "VmwareViRequests.h"
#include "cli/ShowGuestWatchCallback.h"

namespace GuestWatch {

// "show guestwatch vm".
class ShowGuestWatchVmCallback : public ShowGuestWatchCallback {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchVmCallback>;

  ShowGuestWatchVmCallback(Orb::Name const& name, Orb::String8 const& commandType);

  void handleCommand(Orb::U32 socket, Orb::String8 cmd) override;
  // Answers to the requests this callback sends.
  void handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& requestResp);

  char const* orbTypeName() const override { return "GuestWatch::ShowGuestWatchVmCallback"; }
};

}  // namespace GuestWatch
