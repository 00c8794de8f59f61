#pragma once

#include <string_view>

#include "platform/orb/Types.h"

namespace GuestWatch {

// Sends a whole answer (possibly empty) to a CLI connection and closes it once. A write the connection
// refuses is traced and the connection closed all the same.
void answerAndClose(Orb::U32 socket, std::string_view text);

}  // namespace GuestWatch
