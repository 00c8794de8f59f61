#include "platform/status/PortGroupRole.h"

#include <jansson.h>

#include "platform/status/GuestWatchStatus.h"
#include "platform/orb/Json.h"

namespace GuestWatch {

PortGroupRole::~PortGroupRole() = default;

Orb::U32 PortGroupRole::kind() const {
  if (dynamic_cast<VtepRole const*>(this)) return kVtepKind;
  if (dynamic_cast<LogicalSwitchRole const*>(this)) return kLogicalSwitchKind;
  return kStandardKind;
}

std::string PortGroupRole::attributeString(Orb::AttributeId id) const {
  return id == kKindAttr ? "kind" : Orb::Entity::attributeString(id);
}

void PortGroupRole::orbDumpAttributes(json_t* object) const {
  Orb::Entity::orbDumpAttributes(object);
  json_object_set_new(object, "kind", Orb::orbJson(kind()));
}

}  // namespace GuestWatch
