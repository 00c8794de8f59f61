#include "platform/orb/Json.h"

#include <cstdlib>

#include "platform/orb/JsonOwner.h"

namespace Orb {

namespace {

// While a shallow dump runs: where the entities its entity holds are listed.
thread_local std::vector<HeldEntity>* tHeld = nullptr;

}  // namespace

json_t* dumpJson(Entity const& e) {
  if (tHeld) {
    // Listed with a reference of its own, so that no later object of the dump can take its address.
    tHeld->push_back({JsonOwner(json_object()), &e});
    return json_incref(tHeld->back().stand.get());
  }
  json_t* object = json_object();
  e.orbDumpAttributes(object);
  return object;
}

json_t* dumpJsonShallow(Entity const& e, std::vector<HeldEntity>& held) {
  struct Listing {
    explicit Listing(std::vector<HeldEntity>& list) { tHeld = &list; }
    ~Listing() { tHeld = nullptr; }
  } const listing(held);
  JsonOwner object(json_object());
  e.orbDumpAttributes(object.get());
  return object.release();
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
