#pragma once

#include "cli/ShowCallbacks.h"
#include "platform/vmwarevi/VmwareViRequests.h"

namespace GuestWatch {

// "show guestwatch interface".
class ShowGuestWatchInterfaceCallback : public ShowGuestWatchInterfaceCallbackModel {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchInterfaceCallback>;

  using ShowGuestWatchInterfaceCallbackModel::ShowGuestWatchInterfaceCallbackModel;

  void handleCommand(Orb::U32 socket, Orb::String8 cmd) override;
  // Answers to the requests this callback sends.
  void handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& requestResp);

  // Asks vCenter for the counters of the vNICs behind the interface; the answer's table ends the command.
  void handleVnicCounters(Orb::U32 socket, Orb::String8 cmd);
  void handleVnicSummary(Orb::U32 socket, Orb::String8 cmd);
};

}  // namespace GuestWatch
