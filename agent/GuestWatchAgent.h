#pragma once

#include "agent/RootSm.h"
#include "platform/agentfw/CAgent.h"

namespace GuestWatch {

// The GuestWatch agent of one session slice: requests its mounts, reconciles its published status at
// start, then owns the inventory "vi" and the root state machine, which do all further work.
class Agent : public AgentBase::CAgent {
 public:
  using Ptr = Orb::Ptr<Agent>;
  enum : Orb::AttributeId {
    kStatusSessionDirAttr = AgentBase::CAgent::kOrbAttributeEnd + 0,
    kDynAllowedVlansDirAttr = AgentBase::CAgent::kOrbAttributeEnd + 1,
    kVlanIdSetDirAttr = AgentBase::CAgent::kOrbAttributeEnd + 2,
    kSessionIdAttr = AgentBase::CAgent::kOrbAttributeEnd + 3,
    kViAttr = AgentBase::CAgent::kOrbAttributeEnd + 4,
    kRootSmAttr = AgentBase::CAgent::kOrbAttributeEnd + 5,
    kOrbAttributeEnd = AgentBase::CAgent::kOrbAttributeEnd + 6,
  };

  explicit Agent(Orb::Name name);
  ~Agent() override;

  // Registers the state-database name "GuestWatch-<slice>".
  void doPreInit() override;
  // Requests the sixteen mounts and sets the session id "guestwatch-<slice>".
  void doInit() override;
  // Reconciles the published status, builds the inventory and the root, and writes the running marker.
  // May end the process (missing configuration, see the definition).
  void doMountsComplete(Ledger::MountStatus mountStatus, Ledger::EntityManager::Ptr const& mountGroup) override;

  Orb::Dir::Ptr const& statusSessionDir() const { return statusSessionDir_; }
  void statusSessionDirIs(Orb::Dir::Ptr const& dir) { statusSessionDir_ = dir; }
  Orb::Dir::Ptr const& dynAllowedVlansDir() const { return dynAllowedVlansDir_; }
  void dynAllowedVlansDirIs(Orb::Dir::Ptr const& dir) { dynAllowedVlansDir_ = dir; }
  Orb::Dir::Ptr const& vlanIdSetDir() const { return vlanIdSetDir_; }
  void vlanIdSetDirIs(Orb::Dir::Ptr const& dir) { vlanIdSetDir_ = dir; }
  Orb::String8 const& sessionId() const { return sessionId_; }
  void sessionIdIs(Orb::String8 const& id) { sessionId_ = id; }

  // The inventory: kept while it has the given name, else replaced (the old one detached).
  VmwareVI::VI::Ptr const& vi() const { return vi_; }
  VmwareVI::VI::Ptr viIs(Orb::Name const& name);
  VmwareVI::VI::Ptr viDel();

  // The root: kept while built on the same inputs, else a new one is built and initialised, and the old
  // one released without being switched off. Del switches it off.
  RootSm::Ptr const& rootSm() const { return rootSm_; }
  RootSm::Ptr rootSmIs(RootSm::Inputs const& inputs);
  RootSm::Ptr rootSmDel();

  char const* orbTypeName() const override { return "GuestWatch::Agent"; }
  std::string attributeString(Orb::AttributeId id) const override;
  // The session id and the inventory, for the host's debug dump.
  void orbDumpAttributes(json_t* object) const override;

 private:
  VmwareVI::VI::Ptr newVi(Orb::Name const& name);

  Orb::Dir::Ptr statusSessionDir_;
  Orb::Dir::Ptr dynAllowedVlansDir_;
  Orb::Dir::Ptr vlanIdSetDir_;
  Orb::String8 sessionId_;
  VmwareVI::VI::Ptr vi_;
  RootSm::Ptr rootSm_;
};

// The agent library's entry point: a new agent with nothing built yet.
Agent::Ptr agentFactory(Orb::Name const& name);

// Registers agentFactory with the agent framework as "GuestWatch". It also runs when the library is
// loaded; a program links the agent in by calling it.
void registerAgent();

// Deletes the agent's outputs: its two dynamic VLAN inputs and its published status.
void clearOutputMounts(Agent::Ptr const& agent);

}  // namespace GuestWatch
