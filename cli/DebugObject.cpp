#include "cli/DebugObject.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void addDebugIdentity(JsonBuilder& json, Orb::Entity const& entity) {
  json.add("objType", Orb::String8(Orb::demangle(typeid(entity))));
  json.add("name", Orb::String8(entity.name().stringValue()));
}

// The port groups' label is the one written in lower case.
std::string debugLabel(std::string const& key) { return (key == "portGroup" ? "portgroup" : key) + " id: "; }

void traceDebugMember(std::string const& label, Orb::String8 const& key) { GW_TRACE(9, label << key); }

void traceDebugMember(std::string const& label, Orb::String8 const& key, Orb::String8 const& value) {
  GW_TRACE(9, label << key << " value: " << value);
}

}  // namespace GuestWatch
