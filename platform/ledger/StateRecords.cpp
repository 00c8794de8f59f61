/*
 * Writes entities as lines of JSON, one record each, and builds their nested form again from such
 * lines. To write, an entity is dumped without what it holds, the places of the held entities are
 * found in that dump, and those that need a record get their own lines after it. To read, the
 * lines are first put in a map by id, then the records are filled from the innermost outwards,
 * starting at the roots. Ids are the link between the two halves. Lines or roots that do not fit
 * together end in a StateRefusal.
 */
#include "platform/ledger/StateRecords.h"

#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/ledger/StateRefusal.h"
#include "platform/orb/Json.h"

namespace Ledger {

namespace {

using Stands = std::unordered_map<json_t const*, Orb::Entity const*>;

// Appends [HELD ID, KEY, ...] to `refs` for each object below `object` that stands for a held entity, `keys`
// leading to `object`, and lists that entity in `found`.
void findHeld(json_t* object, Stands const& stands, std::vector<char const*>& keys, json_t* refs,
              std::vector<Orb::Entity const*>& found) {
  char const* key;
  json_t* value;
  json_object_foreach(object, key, value) {
    keys.push_back(key);
    // A stand is recognised by the address of its JSON object, not by its content, and the search
    // does not go below it. With the stand for entity 7 at {"ports": {"p1": {}}}, the reference
    // becomes [7, "ports", "p1"].
    if (auto const it = stands.find(value); it != stands.end()) {
      json_t* ref = json_array();
      json_array_append_new(ref, json_integer(static_cast<json_int_t>(recordId(*it->second))));
      for (char const* k : keys) json_array_append_new(ref, json_string(k));
      json_array_append_new(refs, ref);
      found.push_back(it->second);
    } else if (json_is_object(value)) {
      findHeld(value, stands, keys, refs, found);
    }
    keys.pop_back();
  }
}

}  // namespace

template <class F>
void RecordLines::line(Orb::Entity const& e, F&& held) {
  std::vector<Orb::HeldEntity> list;
  Orb::JsonOwner const attributes(Orb::dumpJsonShallow(e, list));
  Stands stands;
  for (Orb::HeldEntity const& h : list) stands.emplace(h.stand.get(), h.entity);
  Orb::JsonOwner const refs(json_array());
  std::vector<char const*> keys;
  std::vector<Orb::Entity const*> found;
  findHeld(attributes.get(), stands, keys, refs.get(), found);
  // The format "O" takes a further reference to each value, so the owners above still release
  // their own.
  Orb::JsonOwner const record(json_pack("[IOO]", static_cast<json_int_t>(recordId(e)), attributes.get(), refs.get()));
  std::unique_ptr<char, decltype(&std::free)> const text(json_dumps(record.get(), JSON_COMPACT), &std::free);
  if (!text) throw std::bad_alloc();
  text_ += text.get();
  text_ += '\n';
  written_.insert(&e);
  // Runs after the line is complete, because `held` may come back here and append lines of its own
  // to the same text.
  for (Orb::Entity const* h : found) held(*h);
}

void RecordLines::changedIs(Orb::Entity const& e) {
  // Asked before `written_`: an entity whose own line is already out may have moved, and then what
  // it holds must be written too. The second line for its id does no harm, as the last one counts.
  if (e.orbMoved()) return wholeIs(e);
  if (written_.contains(&e)) return;
  line(e, [&](Orb::Entity const& held) {
    if (held.orbMoved()) wholeIs(held);
  });
}

void RecordLines::wholeIs(Orb::Entity const& e) {
  // Entering the entity before its line is written also ends the recursion when entities hold each
  // other.
  if (!whole_.insert(&e).second) return;
  e.orbMovedClear();
  line(e, [&](Orb::Entity const& held) { wholeIs(held); });
}

namespace {

// Deeper than any entity nests: what goes deeper holds itself.
constexpr std::size_t kMaxNesting = 256;

struct Record {
  Orb::JsonOwner line;
  // True while the record is on the current path of the recursion; meeting it again then means a
  // cycle.
  bool filling = false;
  bool filled = false;
  // Entities in the nested form, this one and all it holds.
  std::size_t size = 1;
};

std::string recordName(json_int_t id) { return "record " + std::to_string(id); }

// Counts of entities stop growing at a bound far above any state's.
std::size_t sizeSum(std::size_t a, std::size_t b) { return std::min(a + b, std::size_t(1) << 48); }

// Fills each record's stands from the records they name.
class Filler {
 public:
  explicit Filler(std::unordered_map<json_int_t, Record>& records) : records_(records) {}

  // The nested form of the record, and the number of entities in it.
  json_t* filled(json_int_t id, std::size_t& size, std::size_t depth = 0) {
    auto const it = records_.find(id);
    if (it == records_.end()) throw StateRefusal(recordName(id) + " is missing");
    Record& r = it->second;
    json_t* attributes = json_array_get(r.line.get(), 1);
    // A record is filled once, however many hold it, so the work grows with the number of
    // references and not with the size of the nested form.
    if (!r.filled) fill(id, r, attributes, depth);
    size = r.size;
    return attributes;
  }

 private:
  void fill(json_int_t id, Record& r, json_t* attributes, std::size_t depth) {
    if (r.filling || depth > kMaxNesting) throw StateRefusal(recordName(id) + " holds itself");
    r.filling = true;
    std::size_t index;
    json_t* ref;
    json_array_foreach(json_array_get(r.line.get(), 2), index, ref) {
      std::size_t const keys = json_array_size(ref);
      // A reference that is no array has size 0 here and is refused as well.
      if (keys < 2 || !json_is_integer(json_array_get(ref, 0)))
        throw StateRefusal(recordName(id) + " holds an entity without a record or a place");
      json_t* stand = attributes;
      for (std::size_t k = 1; k < keys; ++k) {
        char const* key = json_string_value(json_array_get(ref, k));
        stand = key ? json_object_get(stand, key) : nullptr;
        if (!json_is_object(stand)) throw StateRefusal(recordName(id) + " holds an entity where it has no object");
      }
      std::size_t size = 0;
      // Keys the holder gave the stand win over the record's. The values are shared, not copied,
      // so the same JSON may hang in several places.
      json_object_update_missing(stand, filled(json_integer_value(json_array_get(ref, 0)), size, depth + 1));
      r.size = sizeSum(r.size, size);
    }
    r.filling = false;
    r.filled = true;
  }

  std::unordered_map<json_int_t, Record>& records_;
};

// The records of `lines`, the last line for each id.
std::unordered_map<json_int_t, Record> records(std::string_view lines) {
  std::unordered_map<json_int_t, Record> out;
  std::size_t number = 1;
  for (std::size_t at = 0; at < lines.size(); ++number) {
    std::size_t const end = lines.find('\n', at);
    std::string const where = "record line " + std::to_string(number);
    if (end == std::string_view::npos) throw StateRefusal(where + " is cut");
    // A line that does not parse gives null, whose array size is 0, so the next check refuses it.
    Orb::JsonOwner line(json_loadb(lines.data() + at, end - at, 0, nullptr));
    if (json_array_size(line.get()) != 3 || !json_is_integer(json_array_get(line.get(), 0)) ||
        !json_is_object(json_array_get(line.get(), 1)) || !json_is_array(json_array_get(line.get(), 2)))
      throw StateRefusal(where + " is no record");
    json_int_t const id = json_integer_value(json_array_get(line.get(), 0));
    out[id] = Record{.line = std::move(line)};
    at = end + 1;
  }
  return out;
}

}  // namespace

Orb::JsonOwner nestedEntities(std::string_view lines, json_t const* roots) {
  auto all = records(lines);
  Filler filler(all);
  Orb::JsonOwner entities(json_object());
  std::size_t total = 0;
  char const* path;
  json_t* root;
  json_object_foreach(const_cast<json_t*>(roots), path, root) {
    if (json_array_size(root) != 2 || !json_is_integer(json_array_get(root, 0)) ||
        !json_is_string(json_array_get(root, 1)))
      throw StateRefusal(quoted(path) + " has no record and type");
    std::size_t size = 0;
    // The copy keeps the root's "_type" out of the record's own attributes, which another record
    // or root may share.
    json_t* entity = json_copy(filler.filled(json_integer_value(json_array_get(root, 0)), size));
    json_object_set_new(entity, "_type", json_incref(json_array_get(root, 1)));
    json_object_set_new(entities.get(), path, entity);
    total = sizeSum(total, size);
  }
  // An entity held in two places is loaded twice; records that hold each other over and over are no state.
  if (total > 2 * all.size())
    throw StateRefusal("records hold " + std::to_string(total) + " entities, more than twice their number");
  return entities;
}

}  // namespace Ledger
