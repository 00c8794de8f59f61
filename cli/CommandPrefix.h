#pragma once

#include <string_view>

#include "platform/orb/Types.h"

namespace GuestWatch {

// Whether the command text begins with the callback's prefix (byte-exact, no blanks skipped). Otherwise the
// client is told, as the server tells it of a command nothing serves, and the command ends.
bool commandAccepted(Orb::U32 socket, Orb::String8 const& command, std::string_view prefix);

}  // namespace GuestWatch
