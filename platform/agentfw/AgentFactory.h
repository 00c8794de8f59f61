#pragma once

#include <functional>

#include "platform/agentfw/CAgent.h"

namespace AgentBase {

// Makes an agent object from the agent's name; an agent library registers its exported factory here.
using AgentFactory = std::function<CAgent::Ptr(Orb::Name)>;

// Registers (or, with an empty function, removes) the factory known as `name`.
void agentFactoryIs(Orb::Name const& name, AgentFactory factory);
// Empty when none is registered under `name`.
AgentFactory agentFactory(Orb::Name const& name);

}  // namespace AgentBase
