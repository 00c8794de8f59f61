#pragma once

#include <signal.h>

#include <string>

#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/Children.h"
#include "platform/orb/Types.h"

namespace VmwareVI {

// How long a backend waits for an answer on its connection, in seconds. A worker that has not woken for
// longer than this (plus a margin the agent adds) is stalled.
inline constexpr Orb::S32 SOCKET_RECV_TIMEOUT = 60;

// The SIGPIPE disposition as the agent last queried it; the library never changes the disposition.
extern struct sigaction currentAction;

// How the SIGPIPE disposition is queried: sigaction by default; tests put a failing query in its place.
// Returns the query it replaces.
using SigactionQuery = int (*)(int signal, struct sigaction const* action, struct sigaction* current);
SigactionQuery sigactionQueryIs(SigactionQuery query);

// Closes a CLI client's socket once: the command-request framework's Agent::closeSocket.
void closeSocket(Orb::U32 fd);

// The CLI command machine of an agent machine: the one in `slot`, else a new one over `commandDir`,
// switched on.
Orb::Ptr<Agent::AgentCommandRequestDirSm> cliRequestDirSmStarted(Orb::ChildSlot<Agent::AgentCommandRequestDirSm>& slot,
                                                                 Orb::Ptr<Orb::ActivityConfig> const& activityConfig,
                                                                 Orb::Ptr<Orb::Dir> const& commandDir);

// Gives the command machine its status and reads the SIGPIPE disposition, as an agent machine's start-up does
// before it registers its callbacks. Returns the system's text for a query that failed (the caller traces
// it as its own), empty when the query succeeded.
std::string cliRequestsAnsweredIs(Agent::AgentCommandRequestDirSm& commands,
                                  Orb::Ptr<Agent::AgentCommandRequestStatus> const& status);

}  // namespace VmwareVI
