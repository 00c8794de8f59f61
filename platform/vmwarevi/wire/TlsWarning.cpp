/*
 * Reports an unchecked certificate in two ways: a trace line written by the calling thread, and an
 * event logged from work posted to the activity manager. Both show the URL as urlForDisplay
 * returns it.
 */
#include "platform/vmwarevi/wire/TlsWarning.h"

#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Url.h"

GW_TRACE_FILE("TlsWarning");

namespace VmwareVI {

namespace {

Orb::LogHandle VMWAREVI_TLS_UNVERIFIED(
    "VMWAREVI_TLS_UNVERIFIED", Orb::LogSeverity::warning, "The TLS certificate of %s %s is not verified.",
    "The session's configuration turns certificate verification off (insecureSkipVerify), so the agent cannot "
    "tell the server from one posing as it.",
    "Set caFile to the certificate authority that signed the server's certificate and remove insecureSkipVerify.",
    3600.0, 1.0, 2);

}  // namespace

void tlsUnverifiedNoted(char const* server, std::string const& url) {
  std::string const shown = urlForDisplay(url);
  GW_TRACE(1, server << " " << shown << ": TLS certificate verification is off");
  // The lambda owns copies of both strings, so it does not depend on the caller's arguments when
  // it runs.
  Orb::activityManager()->post([kind = std::string(server), shown] { Orb::log(VMWAREVI_TLS_UNVERIFIED, kind, shown); });
}

}  // namespace VmwareVI
