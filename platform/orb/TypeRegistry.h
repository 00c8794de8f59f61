#pragma once

#include <functional>
#include <string>

#include "platform/orb/Entity.h"

namespace Orb {

using EntityFactory = std::function<Ptr<Entity>(Name const&)>;

// Types that can be created by name, e.g. "GuestWatch::Status"; generated types enter themselves at load.
void typeFactoryIs(std::string const& typeName, EntityFactory factory);
// Empty when the type is unknown.
Ptr<Entity> newEntity(std::string const& typeName, Name const& name);
bool typeKnown(std::string const& typeName);

// Static registration helper.
struct TypeRegistration {
  TypeRegistration(char const* typeName, EntityFactory factory) { typeFactoryIs(typeName, std::move(factory)); }
};

}  // namespace Orb
