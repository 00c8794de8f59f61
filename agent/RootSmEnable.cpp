// The enable protocol at run time: the slice's enable entry going clears the agent's outputs; seen again
// while the running marker is still there, it ends the process so that the launcher restarts the agent.
#include "agent/GuestWatchAgent.h"
#include "agent/RootSm.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

// The whole-directory notification is not followed: this platform delivers it once the root is already
// initialized and its running marker written, where a replay would end every start.
void RootSm::OrbEnableDir::onEntityPtr(Orb::Name const& name) {
  forward([&](RootSm& root) { root.handleEnableEntry(name); });
}

void RootSm::OrbEnableDir::orbReplay() {
  forward([](RootSm& root) { root.handleEnableEntry(); });
}

Orb::Ptr<RootSm::OrbEnableDir> RootSm::newEnableDir(Orb::Ptr<Orb::Dir const> const& dir) {
  Orb::Ptr<OrbEnableDir> reactor(new OrbEnableDir(dir, this));
  reactor->hasNotificationActiveIs(true);
  return reactor;
}

void RootSm::handleEnableEntry(Orb::Name const& name) {
  GW_TRACE(5, "RootSm::handleEnableEntry(" << name << ")");
  if (!initialized_) return;
  if (name != Orb::Name(sliceId_)) {
    GW_TRACE(5, "Ignoring reactor for session " << name);
    return;
  }
  Orb::Ptr<Orb::Dir const> const dir = enableDir();
  if (!dir) return;
  if (!dir->entityPtr(name)) {
    GW_TRACE(6, name << " entry deleted");
    clearOutputMounts(Agent::Ptr(agent_));
    runningDir_->entityDel(name);
    return;
  }
  if (!runningDir_->entityPtr(name)) return;
  GW_TRACE(0, "Agent was re-enabled before Launcher shutdown the agent. "
                  << "Shutting down agent and letting Launcher restart agent.");
  Orb::exitProcess(0);
}

void RootSm::handleEnableEntry() {
  GW_TRACE(5, "RootSm::handleEnableEntry()");
  if (!initialized_) return;
  Orb::Ptr<Orb::Dir const> const dir = enableDir();
  if (!dir) return;
  for (auto it = dir->entryIteratorConst(); it; ++it) handleEnableEntry(it.key());
}

}  // namespace GuestWatch
