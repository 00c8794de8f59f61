#include "platform/vmwarevi/ClientGlobals.h"

#include <cerrno>
#include <cstring>
#include <utility>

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

std::string cliRequestsAnsweredIs(Agent::AgentCommandRequestDirSm& commands,
                                  Orb::Ptr<Agent::AgentCommandRequestStatus> const& status) {
  commands.statusIs(status);
  if (sigactionQuery(SIGPIPE, nullptr, &currentAction) != 0) return std::strerror(errno);
  return std::string();
}

void closeSocket(Orb::U32 fd) { Agent::closeSocket(fd); }

}  // namespace VmwareVI
