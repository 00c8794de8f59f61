#pragma once

#include "agent/GuestWatchAgentModel.h"

namespace GuestWatch {

// The GuestWatch agent of one session slice: requests its mounts, reconciles its published status at
// start, then owns the inventory "vi" and the root state machine, which do all further work.
class Agent : public AgentModel {
 public:
  using Ptr = Orb::Ptr<Agent>;

  using AgentModel::AgentModel;
  ~Agent() override;

  // Registers the state-database name "GuestWatch-<slice>".
  void doPreInit() override;
  // Requests the sixteen mounts and sets the session id "guestwatch-<slice>".
  void doInit() override;
  // Reconciles the published status, builds the inventory and the root, and writes the running marker.
  // May end the process (missing configuration, see the definition).
  void doMountsComplete(Ledger::MountStatus mountStatus, Ledger::EntityManager::Ptr const& mountGroup) override;

  // The root: kept while built on the same inputs, else a new one is built and initialised, and the old
  // one released without being switched off. Del switches it off.
  RootSm::Ptr rootSmIs(RootSm::Inputs const& inputs);
  RootSm::Ptr rootSmDel();
};

// The agent library's entry point: a new agent with nothing built yet.
Agent::Ptr agentFactory(Orb::Name const& name);

// Registers agentFactory with the agent framework as "GuestWatch". It also runs when the library is
// loaded; a program links the agent in by calling it.
void registerAgent();

// Deletes the agent's outputs: its two dynamic VLAN inputs and its published status.
void clearOutputMounts(Agent::Ptr const& agent);

}  // namespace GuestWatch
