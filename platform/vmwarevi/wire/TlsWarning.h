#pragma once

#include <string>

namespace VmwareVI {

// Says in the trace and the event log that the certificate of `server` (its kind: "vCenter", "vShield
// Manager") at `url` goes unchecked, as a session's configuration asked. Any thread.
void tlsUnverifiedNoted(char const* server, std::string const& url);

}  // namespace VmwareVI
