/*
 * Keeps one process-wide map from type name to factory, filled by registrations and read when an
 * entity is created by name.
 */
#include "platform/orb/TypeRegistry.h"

#include <unordered_map>

namespace Orb {

namespace {
std::unordered_map<std::string, EntityFactory>& registry() {
  // Built on first use, so a registration made during another file's static initialization finds
  // it ready.
  static std::unordered_map<std::string, EntityFactory> types;
  return types;
}
}  // namespace

void typeFactoryIs(std::string const& typeName, EntityFactory factory) { registry()[typeName] = std::move(factory); }

Ptr<Entity> newEntity(std::string const& typeName, Name const& name) {
  auto it = registry().find(typeName);
  return it == registry().end() ? Ptr<Entity>() : it->second(name);
}

bool typeKnown(std::string const& typeName) { return registry().contains(typeName); }

}  // namespace Orb
