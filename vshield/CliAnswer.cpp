/*
 * Writes a text that is not empty, then closes the socket on a path shared by success, failure and
 * empty text.
 */
#include "vshield/CliAnswer.h"

#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

void answerAndClose(Orb::U32 socket, std::string_view text) {
  if (!text.empty() && !Agent::writeAll(socket, text))
    GW_TRACE(6, "Writing " << text.size() << " bytes to socket " << socket << " failed");
  VmwareVI::closeSocket(socket);
}

}  // namespace GuestWatch
