#pragma once

#include "cli/ShowCallbacks.h"

namespace GuestWatch {

// "show guestwatch debug".
class ShowGuestWatchDebugCallback : public ShowGuestWatchDebugCallbackModel {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchDebugCallback>;

  using ShowGuestWatchDebugCallbackModel::ShowGuestWatchDebugCallbackModel;

  void handleCommand(Orb::U32 socket, Orb::String8 cmd) override;
};

}  // namespace GuestWatch
