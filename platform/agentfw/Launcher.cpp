/*
 * Turns changes of the enable directory into agents started and released. A notification just
 * retires the agent if its entry is gone and notes the slice in pending_; the posted reconcile
 * then erases retired agents and starts new ones, so agents_ gains and loses elements there alone.
 */
#include "platform/agentfw/Launcher.h"

#include <utility>

#include "platform/agentfw/AgentFactory.h"
#include "platform/agentfw/StageDriver.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("Launcher");

namespace AgentBase {

Launcher::Ptr Launcher::launcherNew(Ledger::EntityManager::Ptr const& entityManager, Orb::Name const& factoryName) {
  // Checked before the directory is touched, so a wrong name fails here and not later on the loop.
  if (!agentFactory(factoryName)) throw Orb::RangeException("No agent factory \"" + factoryName.stringValue() + "\"");
  auto const enableDir = entityManager->entityIs<Orb::Dir>(kEnableDir, "Orb::Dir");
  return Ptr(new Launcher(entityManager, enableDir, factoryName));
}

Launcher::Launcher(Ledger::EntityManager::Ptr const& entityManager, Orb::Dir::PtrConst const& enableDir,
                   Orb::Name const& factoryName)
    : NotifieeConst(enableDir), entityManager_(entityManager), factoryName_(factoryName) {}

Launcher::~Launcher() {
  // Posted stages hold their own reference to an agent, so dropping the map would not keep them
  // from running; retiring does.
  for (auto const& [slice, agent] : agents_) agentStop(agent);
}

CAgent::Ptr Launcher::agent(Orb::Name const& slice) const {
  auto const it = agents_.find(slice);
  return it == agents_.end() ? CAgent::Ptr() : it->second;
}

bool Launcher::enabled(Orb::Name const& slice) const { return notifier() && notifier()->entityPtr(slice); }

void Launcher::onEntityPtr(Orb::Name const& slice) {
  auto const it = agents_.find(slice);
  if (it != agents_.end() && !enabled(slice)) agentStop(it->second);
  reconcileSoon(slice);
}

void Launcher::onEntityPtrorbImmediate() {
  for (auto it = notifier()->entryIteratorConst(); it; ++it) onEntityPtr(it.key());
  // After a rebinding, slices missing from the new directory.
  for (auto const& [slice, agent] : agents_) onEntityPtr(slice);
}

void Launcher::reconcileSoon(Orb::Name const& slice) {
  bool const first = pending_.empty();
  pending_.insert(slice);
  // Just the first slice of a batch posts a pass; later ones join it. The captured pointer keeps
  // the launcher alive until the pass has run.
  if (first) Orb::activityManager()->post([self = Ptr(this)] { self->reconcile(); });
}

void Launcher::reconcile() {
  // pending_ is emptied before the work, so a slice noted during this pass finds it empty and
  // posts another pass.
  for (Orb::Name const& slice : std::exchange(pending_, {})) {
    auto it = agents_.find(slice);
    if (it != agents_.end() && it->second->orbMarkedForDeletion()) {
      GW_TRACE(5, "Launcher: slice " << slice << " disabled, releasing its agent");
      // Dropped after the erase: the agent's destructor may change entities that this launcher watches.
      CAgent::Ptr const released = std::move(it->second);
      agents_.erase(it);
    }
    // Tested after the release above: an entry removed and put back loses its old agent and gets a
    // new one in the same pass.
    if (enabled(slice) && !agents_.contains(slice)) {
      GW_TRACE(5, "Launcher: slice " << slice << " enabled, starting its agent");
      Orb::Name const name(factoryName_.stringValue() + "-" + slice.stringValue());
      agents_[slice] = agentStart(factoryName_, name, slice, entityManager_);
    }
  }
}

}  // namespace AgentBase
