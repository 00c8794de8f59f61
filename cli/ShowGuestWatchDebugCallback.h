#pragma once

#include "cli/ShowGuestWatchCallback.h"

namespace GuestWatch {

// "show guestwatch debug".
class ShowGuestWatchDebugCallback : public ShowGuestWatchCallback {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchDebugCallback>;

  ShowGuestWatchDebugCallback(Orb::Name const& name, Orb::String8 const& commandType);

  void handleCommand(Orb::U32 socket, Orb::String8 cmd) override;

  char const* orbTypeName() const override { return "GuestWatch::ShowGuestWatchDebugCallback"; }
};

}  // namespace GuestWatch
