#pragma once

#include <string>

namespace VmwareVI {

// Raises the event-log message of that name, with one value, through the handle the agent's catalogue
// defines. Without such a handle (a process with no catalogue) the message only goes to the trace.
// Loop thread only.
void raiseEvent(char const* name, std::string const& value);

}  // namespace VmwareVI
