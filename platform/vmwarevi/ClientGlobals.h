#pragma once

#include <signal.h>

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Types.h"

namespace VmwareVI {

// How long a backend waits for an answer on its connection, in seconds. A worker that has not woken for
// longer than this (plus a margin the agent adds) is stalled.
inline constexpr Orb::S32 SOCKET_RECV_TIMEOUT = 60;

// The SIGPIPE disposition as the agent last queried it; the library never changes the disposition.
extern struct sigaction currentAction;

// Closes a CLI client's socket once: the command-request framework's Agent::closeSocket.
void closeSocket(Orb::U32 fd);

}  // namespace VmwareVI
