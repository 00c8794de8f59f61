#pragma once

#include <string>
#include <string_view>

#include "cli/ShowCallbacks.h"

namespace GuestWatch {

// What a "show guestwatch debug" text asks for: the option follows the prefix and one character; "vm" and
// "esx" take the rest after one more character as the name, untrimmed; "all" ignores what follows.
struct DebugCommand {
  enum class View { usage, all, vm, esx };
  View view = View::usage;
  std::string name;
};
DebugCommand debugCommandOf(std::string_view command);

// The answer to an option that is none of the three.
inline constexpr char kDebugUsage[] = "% Usage: show guestwatch debug all | vm VM-REFERENCE | esx HOST-REFERENCE\n";

// "show guestwatch debug".
class ShowGuestWatchDebugCallback : public ShowGuestWatchDebugCallbackModel {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchDebugCallback>;

  using ShowGuestWatchDebugCallbackModel::ShowGuestWatchDebugCallbackModel;

  void handleCommand(Orb::U32 socket, Orb::String8 cmd) override;
};

}  // namespace GuestWatch
