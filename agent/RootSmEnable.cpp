// The enable protocol at run time: the slice's enable entry going clears the agent's outputs; seen again
// while the running marker is still there, it ends the process so that the launcher restarts the agent.
#include "agent/GuestWatchAgent.h"
#include "agent/RootSm.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

void RootSm::handleEntityPtr(Orb::Name const& name) {
  GW_TRACE(5, "RootSm::handleEnableEntry(" << name << ")");
  if (!initialized()) return;
  if (name != Orb::Name(in_.sliceId)) {
    GW_TRACE(5, "Ignoring reactor for session " << name);
    return;
  }
  Orb::Ptr<Orb::Dir const> const dir = in_.enableDir;
  if (!dir) return;
  if (!dir->entityPtr(name)) {
    GW_TRACE(6, name << " entry deleted");
    clearOutputMounts(Agent::Ptr(agent_));
    in_.runningDir->entityDel(name);
    return;
  }
  if (!in_.runningDir->entityPtr(name)) return;
  GW_TRACE(0, "Agent was re-enabled before Launcher shutdown the agent. "
                  << "Shutting down agent and letting Launcher restart agent.");
  Orb::exitProcess(0);
}

void RootSm::handleEntityPtr() {
  GW_TRACE(5, "RootSm::handleEnableEntry()");
  if (!initialized()) return;
  Orb::Ptr<Orb::Dir const> const dir = in_.enableDir;
  if (!dir) return;
  for (auto it = dir->entryIteratorConst(); it; ++it) handleEntityPtr(it.key());
}

}  // namespace GuestWatch
