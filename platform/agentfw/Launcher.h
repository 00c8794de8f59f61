#pragma once

#include <map>
#include <set>

#include "platform/agentfw/CAgent.h"
#include "platform/ledger/StatePaths.h"
#include "platform/orb/Dir.h"

namespace AgentBase {

// Runs one agent per enabled slice in this process. A slice is enabled while the enable directory
// "guestwatch/slice/enable" holds an entity under the slice id.
// When a slice's entry goes, its agent is retired at once (no stage and no mount completion reaches it
// any more) but released only later, on the activity loop: the agent's own reactors see the same
// removal inside the same notification and clear its outputs and running marker first. A slice whose
// entry went, even if it is back by then, gets a new agent; an entry replaced without going away changes
// nothing here (the agent itself decides to end the process then). Starting happens on the loop too.
class Launcher : public Orb::Dir::NotifieeConst {
 public:
  using Ptr = Orb::Ptr<Launcher>;
  static constexpr char const* kEnableDir = StatePaths::kSliceEnable;

  // Creates the enable directory when it is absent. Throws Orb::RangeException for an unknown factory.
  static Ptr launcherNew(Ledger::EntityManager::Ptr const& entityManager, Orb::Name const& factoryName);
  ~Launcher() override;

  // The agent running for `slice`, or empty.
  CAgent::Ptr agent(Orb::Name const& slice) const;
  std::size_t agents() const { return agents_.size(); }

  void onEntityPtr(Orb::Name const& slice) override;
  void onEntityPtrorbImmediate() override;

 private:
  Launcher(Ledger::EntityManager::Ptr const& entityManager, Orb::Dir::PtrConst const& enableDir,
           Orb::Name const& factoryName);

  bool enabled(Orb::Name const& slice) const;
  void reconcileSoon(Orb::Name const& slice);
  void reconcile();

  Ledger::EntityManager::Ptr entityManager_;
  Orb::Name factoryName_;
  // A retired agent stays here until the loop releases it.
  std::map<Orb::Name, CAgent::Ptr> agents_;
  std::set<Orb::Name> pending_;
};

}  // namespace AgentBase
