/*
 * Keeps child entities under names and carries them through JSON. Creating by type name and
 * loading both store through entityPtrIs, which sets the parent link and then tells the reactors.
 * Dumping records each entity's type name, from which loading builds it again.
 */
#include "platform/orb/Dir.h"

#include <jansson.h>

#include "platform/orb/Json.h"
#include "platform/orb/TypeRegistry.h"

namespace Orb {

static TypeRegistration const registerDir("Orb::Dir", [](Name const& n) { return Orb::Ptr<Entity>(new Dir(n)); });

Dir::~Dir() {
  // Children may outlive the directory, and their parent link is a raw pointer, so it must be
  // cleared. A MapIterator would take a counted reference to an object already being destroyed.
  for (auto c = entries_.first(); entries_.valid(c); c = entries_.next(c))
    if (auto const& e = entries_.value(c)) e->parentIs(nullptr);
}

Orb::Ptr<Entity> Dir::entityPtr(Name const& name) const {
  auto const* p = entries_.find(name);
  return p ? *p : Orb::Ptr<Entity>();
}

void Dir::entityPtrIs(Name const& name, Orb::Ptr<Entity> const& entity) {
  auto [slot, inserted] = entries_.insert(name, entity);
  if (!inserted) {
    if (*slot == entity) return;
    // The old entity is detached while the slot still holds it, since the assignment below may
    // drop its last reference.
    if (*slot) (*slot)->parentIs(nullptr);
    *slot = entity;
  }
  if (entity) {
    entity->parentIs(this);
    entity->parentAttrIdIs(kEntityPtrAttr);
  }
  changed(name);
}

Orb::Ptr<Entity> Dir::entityIs(Name const& name, std::string const& typeName) {
  Orb::Ptr<Entity> current = entityPtr(name);
  if (current && typeName == current->orbTypeName()) return current;
  Orb::Ptr<Entity> fresh = newEntity(typeName, name);
  if (fresh) entityPtrIs(name, fresh);
  return fresh;
}

Orb::Ptr<Entity> Dir::entityDel(Name const& name) {
  // Copied because `name` may refer into the entry being erased, while the notification still
  // needs the key.
  Name const key(name);
  auto old = entries_.erase(key);
  if (!old) return Orb::Ptr<Entity>();
  if (*old) (*old)->parentIs(nullptr);
  changed(key);
  return *old;
}

void Dir::changed(Name name) {
  orbNotify<NotifieeConst>(kOrbLevel, [&](NotifieeConst& n) { n.onEntityPtr(name); });
}

std::string Dir::attributeString(AttributeId id) const {
  return id == kEntityPtrAttr ? "entityPtr" : Entity::attributeString(id);
}

void Dir::orbDumpAttributes(json_t* object) const {
  Entity::orbDumpAttributes(object);
  for (auto it = entryIteratorConst(); it; ++it) {
    json_t* entry = it.value() ? dumpJson(*it.value()) : json_null();
    if (it.value()) json_object_set_new(entry, "_type", json_string(it.value()->orbTypeName()));
    json_object_set_new(object, it.key().charPtr(), entry);
  }
}

}  // namespace Orb

namespace Orb {

void Dir::orbLoadAttributes(json_t const* object) {
  Entity::orbLoadAttributes(object);
  char const* name;
  json_t* entry;
  json_object_foreach(const_cast<json_t*>(object), name, entry) {
    if (json_is_null(entry)) {
      entityPtrIs(Name(name), Orb::Ptr<Entity>());
      continue;
    }
    json_t const* type = json_object_get(entry, "_type");
    // Members without a string `_type` are skipped; json_object_get gives null for a non-object,
    // which fails this check too.
    if (!json_is_string(type)) continue;
    if (auto e = entityIs(Name(name), json_string_value(type))) e->orbLoadAttributes(entry);
  }
}

}  // namespace Orb
