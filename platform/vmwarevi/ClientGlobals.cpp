/*
 * Sets up the CLI command machine for an agent machine and keeps the last SIGPIPE disposition
 * read. The machine is first taken from its slot or made and switched on, then given its status.
 */
#include "platform/vmwarevi/ClientGlobals.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/orb/Trace.h"

GW_TRACE_FILE("VmwareVI");

namespace VmwareVI {

struct sigaction currentAction {};

namespace {

SigactionQuery sigactionQuery = &::sigaction;

}  // namespace

// Handing back the replaced query lets a test restore it afterwards.
SigactionQuery sigactionQueryIs(SigactionQuery query) { return std::exchange(sigactionQuery, query); }

Orb::Ptr<Agent::AgentCommandRequestDirSm> cliRequestDirSmStarted(Orb::ChildSlot<Agent::AgentCommandRequestDirSm>& slot,
                                                                 Orb::Ptr<Orb::ActivityConfig> const& activityConfig,
                                                                 Orb::Ptr<Orb::Dir> const& commandDir) {
  // The predicate accepts whatever machine the slot holds, so a new one is made only for an empty
  // slot.
  return slot.is([](Agent::AgentCommandRequestDirSm const&) { return true; },
                 [&] {
                   auto const sm =
                       Agent::AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(activityConfig, commandDir);
                   sm->hasNotificationActiveIs(true);
                   return sm;
                 });
}

void cliRequestsAnsweredIs(Agent::AgentCommandRequestDirSm& commands,
                           Orb::Ptr<Agent::AgentCommandRequestStatus> const& status) {
  commands.statusIs(status);
  // With a null new action sigaction only reads, into currentAction. A failure is traced and
  // start-up goes on.
  if (sigactionQuery(SIGPIPE, nullptr, &currentAction) != 0)
    GW_TRACE(6, "Error setting signal action: " << std::strerror(errno));
}

void closeSocket(Orb::U32 fd) { Agent::closeSocket(fd); }

}  // namespace VmwareVI
