/*
 * Makes agents and runs their first two stages on the activity loop. agentStart sets the whole
 * context before it posts the stages, and agentStop leaves a mark that runStages reads.
 */
#include "platform/agentfw/StageDriver.h"

#include "platform/agentfw/AgentFactory.h"
#include "platform/ledger/Cell.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("StageDriver");

namespace AgentBase {

namespace {

void runStages(CAgent::Ptr const& agent) {
  for (auto stage : {&CAgent::doPreInit, &CAgent::doInit}) {
    // Asked before each stage, since an agent can be retired before the loop runs or during
    // doPreInit.
    if (agent->orbMarkedForDeletion()) return;
    (agent.ptr()->*stage)();
  }
}

}  // namespace

CAgent::Ptr agentStart(Orb::Name const& factoryName, Orb::Name const& agentName, Orb::String8 const& sliceId,
                       Ledger::EntityManager::Ptr const& entityManager) {
  AgentFactory const factory = agentFactory(factoryName);
  if (!factory) throw Orb::RangeException("No agent factory \"" + factoryName.stringValue() + "\"");
  // Throws on an empty result, before the agent is used below.
  CAgent::Ptr const agent = Orb::validPtr(factory(agentName));
  GW_TRACE(5, "agentStart " << *agent << " slice " << sliceId);
  agent->sliceIdIs(sliceId);
  agent->cellPathIs(Cell::cellPath(0));
  agent->entityManagerIs(entityManager);
  // The captured reference keeps the agent alive until its stages have run.
  Orb::activityManager()->post([agent] { runStages(agent); });
  return agent;
}

void agentStop(CAgent::Ptr const& agent) {
  GW_TRACE(5, "agentStop " << *agent);
  agent->orbDoZombieReactors(true);
}

}  // namespace AgentBase
