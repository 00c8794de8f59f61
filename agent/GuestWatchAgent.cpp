/*
 * Registers the agent with its framework, requests the state it works on and manages the lifetime
 * of its root state machine. doPreInit() names the ledger, then doInit() gathers the mounts in one
 * group and closes it; doMountsComplete() later fetches the entities by the same paths, so a path
 * changed here must change there too. Deleting the root also switches it off.
 */
#include "agent/GuestWatchAgent.h"

#include "platform/agentfw/AgentFactory.h"
#include "platform/ledger/StatePaths.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

namespace {

// The mounts requested before the session id is known, in the order of the mount table.
Ledger::Mount const kMountsBeforeSessionId[] = {
    {StatePaths::kStatusSession, "Orb::Dir", "wi"},
    {StatePaths::kConfigSession, "Orb::Dir", "ri"},
    {StatePaths::kSliceEnable, "Orb::Dir", "ri"},
    {StatePaths::kSliceRunning, "Orb::Dir", "wi"},
    {StatePaths::kCdpConfig, "Cdp::CdpConfig", "r"},
    {StatePaths::kBridgingConfig, "Bridging::Config", "r"},
    {StatePaths::kBridgingInputConfig, "Orb::Dir", "ri"},
    {StatePaths::kEthPhySlice, "Orb::Dir", "ri"},
    {StatePaths::kEthPhyAll, "Interface::AllEthPhyIntfStatusDir", "r"},
    {StatePaths::kEthLag, "Interface::EthLagIntfStatusDir", "r"},
    {StatePaths::kDynAllowedVlan, "Orb::Dir", "wi"},
    {StatePaths::kDynVlan, "Orb::Dir", "wi"},
};

}  // namespace

Agent::~Agent() {
  viDel();
  rootSmDel();
}

Agent::Ptr agentFactory(Orb::Name const& name) { return Orb::validPtr(Agent::Ptr(new Agent(name))); }

void registerAgent() {
  AgentBase::agentFactoryIs("GuestWatch", [](Orb::Name name) { return AgentBase::CAgent::Ptr(agentFactory(name)); });
}

namespace {
// Runs during static initialisation, so linking this code in is enough to make the agent known by
// name; the comma expression merely gives the constant a value.
[[maybe_unused]] bool const registeredAtLoad = (registerAgent(), true);
}  // namespace

void Agent::doPreInit() {
  GW_TRACE(5, "virtual void GuestWatch::Agent::doPreInit()");
  agentLedgerNameIs("GuestWatch-" + sliceId().stringValue());
}

void Agent::doInit() {
  GW_TRACE(5, "virtual void GuestWatch::Agent::doInit()");
  Ledger::MountGroup::Ptr const group = entityManager()->getMountGroup(this);
  for (Ledger::Mount const& mount : kMountsBeforeSessionId) group->doMount(mount);
  // Slice "abc" gives "guestwatch-abc". It must be set before the command request mounts below,
  // whose paths contain it.
  sessionIdIs("guestwatch-" + sliceId().stringValue());
  group->doMount({StatePaths::netStatus(), "System::NetStatus", "r"});
  group->doMount({StatePaths::kEventTrigger, "Event::Trigger", "w"});
  group->doMount({StatePaths::cliRequestDir(cellPath(), sessionId()), "Orb::Dir", "ci"});
  group->doMount({StatePaths::cliRequestStatus(cellPath(), sessionId()), "Agent::AgentCommandRequestStatus", "wc"});
  group->doClose(false, "", 0.0);
}

RootSm::Ptr Agent::rootSmIs(RootSm::Inputs const& inputs) {
  if (rootSm() && rootSm()->inputs() == inputs) return rootSm();
  AgentModel::rootSmIs(Orb::make<RootSm>(inputs, this));
  return rootSm();
}

RootSm::Ptr Agent::rootSmDel() {
  // Keeps the root alive past its removal from the model, so it can be switched off and handed to
  // the caller; null when there was none.
  RootSm::Ptr old = rootSm();
  AgentModel::rootSmDel();
  if (old) old->hasNotificationActiveIs(false);
  return old;
}

}  // namespace GuestWatch
