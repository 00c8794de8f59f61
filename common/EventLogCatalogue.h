#pragma once

#include <string_view>

#include "platform/orb/EventLog.h"

// The agent's named event-log messages, registered while the process runs; the library raises them by
// their names.
namespace GuestWatch {

// The message of that name; throws std::invalid_argument for a name the catalogue does not hold.
Orb::LogHandle& eventLog(std::string_view name);

}  // namespace GuestWatch
