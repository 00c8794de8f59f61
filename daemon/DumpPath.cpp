#include "daemon/DumpPath.h"

#include <unordered_map>
#include <vector>

#include "platform/orb/Json.h"

namespace Host {

namespace {

constexpr char const* kEach = "*";

// One level of the walk: an entity's own attributes, each entity it holds standing as an object of its own.
class Level {
 public:
  explicit Level(Orb::Entity const& e) : shallow_(Orb::dumpJsonShallow(e, held_)) {
    for (auto const& h : held_) byStand_.emplace(h.stand.get(), h.entity);
  }

  Orb::JsonOwner at(std::span<Orb::Name const> names) const { return at(shallow_.get(), names); }

 private:
  Orb::JsonOwner at(json_t* value, std::span<Orb::Name const> names) const {
    if (auto const held = byStand_.find(value); held != byStand_.end()) return dumpAt(*held->second, names);
    if (names.empty()) return whole(value);
    if (!json_is_object(value)) return Orb::JsonOwner();
    std::string const& name = names.front().stringValue();
    auto const rest = names.subspan(1);
    if (name != kEach) return at(json_object_get(value, name.c_str()), rest);
    Orb::JsonOwner each(json_object());
    char const* key;
    json_t* member;
    json_object_foreach(value, key, member) {
      if (Orb::JsonOwner found = at(member, rest)) json_object_set_new(each.get(), key, found.release());
    }
    return each;
  }

  // A value of this level with every entity in it whole.
  Orb::JsonOwner whole(json_t* value) const {
    if (!value) return Orb::JsonOwner();
    if (auto const held = byStand_.find(value); held != byStand_.end())
      return Orb::JsonOwner(Orb::dumpJson(*held->second));
    if (!json_is_object(value)) return Orb::JsonOwner(json_incref(value));
    Orb::JsonOwner object(json_object());
    char const* key;
    json_t* member;
    json_object_foreach(value, key, member) json_object_set_new(object.get(), key, whole(member).release());
    return object;
  }

  std::vector<Orb::HeldEntity> held_;
  Orb::JsonOwner const shallow_;
  std::unordered_map<json_t const*, Orb::Entity const*> byStand_;
};

}  // namespace

Orb::JsonOwner dumpAt(Orb::Entity const& root, std::span<Orb::Name const> names) {
  if (names.empty()) return Orb::JsonOwner(Orb::dumpJson(root));
  return Level(root).at(names);
}

}  // namespace Host
