/*
 * Gates a command on a prefix: a match writes nothing to the socket, a mismatch writes the answer
 * before returning false.
 */
#include "cli/CommandPrefix.h"

#include "platform/cmdreq/CommandRoutes.h"
#include "platform/cmdreq/Sockets.h"

namespace GuestWatch {

bool commandAccepted(Orb::U32 socket, Orb::String8 const& command, std::string_view prefix) {
  if (std::string_view(command.stringValue()).starts_with(prefix)) return true;
  Agent::writeAll(socket, Agent::unknownCommandAnswer(command.stringValue()));
  return false;
}

}  // namespace GuestWatch
