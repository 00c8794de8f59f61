/*
 * Lets an entity write its attributes into a fresh JSON object, and turns that into text with
 * sorted keys.
 */
#include "platform/orb/Json.h"

#include <cstdlib>

#include "platform/orb/JsonOwner.h"

namespace Orb {

json_t* dumpJson(Entity const& e) {
  json_t* object = json_object();
  e.orbDumpAttributes(object);
  return object;
}

std::string dumpJsonText(Entity const& e) {
  JsonOwner const object(dumpJson(e));
  char* text = json_dumps(object.get(), JSON_INDENT(2) | JSON_SORT_KEYS);
  // json_dumps returns null on failure, which becomes an empty string.
  std::string result = text ? text : "";
  std::free(text);
  return result;
}

}  // namespace Orb
