/*
 * Decides from the slice's enable entry and its running marker whether the process goes on, ends,
 * or runs an agent to clear up. A change of the marker queues check() on the loop. The enable
 * entry is not watched, so a change there counts only at the next check().
 */
#include "daemon/SliceRun.h"

#include "platform/agentfw/Launcher.h"
#include "platform/agentfw/StageDriver.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exit.h"

namespace Host {

SliceRun::Ptr SliceRun::sliceRunNew(Ledger::EntityManager::Ptr const& entityManager, Orb::Name const& slice,
                                    Orb::Name const& factoryName) {
  auto const runningDir = entityManager->entityIs<Orb::Dir>(kRunningDir, "Orb::Dir");
  return Ptr(new SliceRun(entityManager, runningDir, slice, factoryName));
}

SliceRun::SliceRun(Ledger::EntityManager::Ptr const& entityManager, Orb::Dir::PtrConst const& runningDir,
                   Orb::Name const& slice, Orb::Name const& factoryName)
    : NotifieeConst(runningDir), entityManager_(entityManager), slice_(slice), factoryName_(factoryName) {}

bool SliceRun::enabled() const {
  auto const dir = entityManager_->getEntity<Orb::Dir>(AgentBase::Launcher::kEnableDir);
  return dir && dir->entityPtr(slice_);
}

void SliceRun::check() {
  if (enabled()) {
    // A cleaner exists only if an earlier check found the slice not enabled.
    if (cleaner_) Orb::exitProcess(0);
    return;
  }
  // Tested before cleaner_, so that a cleaner that has removed the marker gets the process ended.
  if (!notifier()->entityPtr(slice_)) Orb::exitProcess(0);
  if (cleaner_) return;
  cleaner_ = AgentBase::agentStart(factoryName_, Orb::Name(factoryName_.stringValue() + "-" + slice_.stringValue()),
                                   slice_, entityManager_);
}

// Checked on the loop: the agent that removed the marker finishes its handler first.
void SliceRun::onEntityPtr(Orb::Name const& name) {
  // The queued call holds its own reference, so this object outlives the wait.
  if (name == slice_) Orb::activityManager()->post([self = Ptr(this)] { self->check(); });
}

}  // namespace Host
