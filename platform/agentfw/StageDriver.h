#pragma once

#include "platform/agentfw/CAgent.h"

namespace AgentBase {

// Starts one agent: makes it with the factory registered as `factoryName`, sets its slice id, its cell
// path (cell 0) and its entity manager, and posts its stages doPreInit and doInit to the activity loop.
// Throws Orb::RangeException for an unknown factory and "null ValidPtr" when the factory makes nothing.
CAgent::Ptr agentStart(Orb::Name const& factoryName, Orb::Name const& agentName, Orb::String8 const& sliceId,
                       Ledger::EntityManager::Ptr const& entityManager);

// Retires an agent: it becomes a zombie, so that no stage and no mount completion reaches it any more.
// The caller then drops its reference.
void agentStop(CAgent::Ptr const& agent);

}  // namespace AgentBase
