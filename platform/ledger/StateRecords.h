#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/orb/Entity.h"
#include "platform/orb/JsonOwner.h"

namespace Ledger {

// The saved entities as records, one line of JSON for each entity:
//   [ID, {ATTRIBUTES}, [[HELD ID, KEY, ...], ...]]
// ATTRIBUTES as the generic dump writes them, except that each entity the entity holds (a child, a
// collection's entry, a directory's entry) stands as an object with only the keys its holder adds ("_type",
// "_name"), which the keys after HELD ID lead to, and which the record HELD ID fills. An ID stands for one
// entity of the writing process; a later line for an ID replaces the earlier ones, and records nothing leads
// to are left out. A change is saved by writing the records of the entities that changed.
using RecordId = std::uint64_t;

// A saved path: the record of its entity and that entity's registered type.
struct RecordRoot {
  RecordId id;
  std::string typeName;
  friend bool operator==(RecordRoot const&, RecordRoot const&) = default;
};
using RecordRoots = std::map<std::string, RecordRoot>;

// The id of an entity's record: unique among the entities alive, and an entity that takes the address of
// one gone is given a parent, so it is written whole (Entity::orbMoved).
inline RecordId recordId(Orb::Entity const& e) { return reinterpret_cast<std::uintptr_t>(&e); }

// The lines of one write.
class RecordLines {
 public:
  // The entity's record, with the records of the entities it holds that moved (whole) ; an entity that
  // moved itself is written whole.
  void changedIs(Orb::Entity const& e);
  // The records of the entity and of all it holds.
  void wholeIs(Orb::Entity const& e);

  std::string const& text() const { return text_; }

 private:
  // Writes the entity's line and calls `held` with each entity it holds.
  template <class F>
  void line(Orb::Entity const& e, F&& held);

  std::unordered_set<Orb::Entity const*> written_;
  std::unordered_set<Orb::Entity const*> whole_;
  std::string text_;
};

// The entities saved at `roots` ({PATH: [ID, TYPE], ...}) in the records of `lines`, each in the nested form of
// the generic dump with its type as "_type": {PATH: {"_type": TYPE, ...}, ...}. Throws StateRefusal.
Orb::JsonOwner nestedEntities(std::string_view lines, json_t const* roots);

}  // namespace Ledger
