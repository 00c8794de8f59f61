/*
 * Sends a named message to the event log, or to the trace when no handle has that name.
 */
#include "platform/vmwarevi/EventMessages.h"

#include "platform/orb/EventLog.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("VmwareVIEvents");

namespace VmwareVI {

void raiseEvent(char const* name, std::string const& value) {
  // Looked up on every call, so a handle defined later is found.
  if (Orb::LogHandle* handle = Orb::LogHandle::find(name)) {
    Orb::log(*handle, Orb::String8(value));
    return;
  }
  GW_TRACE(6, name << ": " << value);
}

}  // namespace VmwareVI
