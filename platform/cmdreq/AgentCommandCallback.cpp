/*
 * Keeps the command type next to the entity's name and exposes it both as a named attribute and in
 * the JSON dump, where the base class's attributes go first.
 */
#include "platform/cmdreq/AgentCommandCallback.h"

#include <jansson.h>

#include "platform/orb/Json.h"

namespace Agent {

AgentCommandCallback::AgentCommandCallback(Orb::Name const& name, Orb::String8 const& commandType)
    : Orb::Entity(name), commandType_(commandType) {}

AgentCommandCallback::~AgentCommandCallback() = default;

std::string AgentCommandCallback::attributeString(Orb::AttributeId id) const {
  return id == kCommandTypeAttr ? "commandType" : Orb::Entity::attributeString(id);
}

void AgentCommandCallback::orbDumpAttributes(json_t* object) const {
  Orb::Entity::orbDumpAttributes(object);
  // json_object_set_new takes over the reference to the new value, so nothing is released here.
  json_object_set_new(object, "commandType", Orb::orbJson(commandType_));
}

}  // namespace Agent
