#pragma once

#include "platform/agentfw/CAgent.h"
#include "platform/orb/Dir.h"

namespace Host {

// Keeps a slice's process for as long as it has something to do: its slice is enabled, or its running
// marker is still there. A slice that is not enabled but still marked (a clean run at start, or a reload
// that disabled it before its agent got going) gets its agent run once, outside the launcher, so that the
// agent's start-up reconciliation clears what the slice published and the marker. Once the slice is not
// enabled and not marked, the process ends with status 0; a clean run whose slice is enabled again ends
// too, to be started again as a run.
class SliceRun : public Orb::Dir::NotifieeConst {
 public:
  using Ptr = Orb::Ptr<SliceRun>;
  static constexpr char const* kRunningDir = "guestwatch/slice/running";

  static Ptr sliceRunNew(Ledger::EntityManager::Ptr const& entityManager, Orb::Name const& slice,
                         Orb::Name const& factoryName);

  // At start and after each reload.
  void check();

  void onEntityPtr(Orb::Name const& name) override;

 private:
  SliceRun(Ledger::EntityManager::Ptr const& entityManager, Orb::Dir::PtrConst const& runningDir,
           Orb::Name const& slice, Orb::Name const& factoryName);

  bool enabled() const;

  Ledger::EntityManager::Ptr entityManager_;
  Orb::Name slice_;
  Orb::Name factoryName_;
  AgentBase::CAgent::Ptr cleaner_;
};

}  // namespace Host
