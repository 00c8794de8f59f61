#pragma once

#include "cli/ShowCallbacks.h"
#include "platform/vmwarevi/VmwareViRequests.h"

namespace GuestWatch {

// "show guestwatch vm".
class ShowGuestWatchVmCallback : public ShowGuestWatchVmCallbackModel {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchVmCallback>;

  using ShowGuestWatchVmCallbackModel::ShowGuestWatchVmCallbackModel;

  void handleCommand(Orb::U32 socket, Orb::String8 cmd) override;
  // Answers to the requests this callback sends.
  void handleResponse(Orb::Ptr<VmwareVI::WebServiceResponse const> const& requestResp);

  // Asks vCenter for the counters of one vNIC of the VM; the answer's row ends the command.
  void handleVnicCounters(Orb::U32 socket, Orb::String8 cmd);
};

}  // namespace GuestWatch
