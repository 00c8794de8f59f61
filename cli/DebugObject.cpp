#include "cli/DebugObject.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void traceDebugMember(char const* label, Orb::String8 const& key) { GW_TRACE(9, label << key); }

void traceDebugMember(char const* label, Orb::String8 const& key, Orb::String8 const& value) {
  GW_TRACE(9, label << key << " value: " << value);
}

}  // namespace GuestWatch
