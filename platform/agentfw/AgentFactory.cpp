/*
 * Keeps one process-wide table of agent factories by name, created on first use so that even a
 * registration during static initialisation finds it ready.
 */
#include "platform/agentfw/AgentFactory.h"

#include <map>

namespace AgentBase {

namespace {

std::map<Orb::Name, AgentFactory>& factories() {
  static std::map<Orb::Name, AgentFactory> registry;
  return registry;
}

}  // namespace

void agentFactoryIs(Orb::Name const& name, AgentFactory factory) {
  if (factory)
    factories()[name] = std::move(factory);
  else
    factories().erase(name);
}

AgentFactory agentFactory(Orb::Name const& name) {
  auto const it = factories().find(name);
  return it == factories().end() ? AgentFactory() : it->second;
}

}  // namespace AgentBase
