/*
 * Keeps an entity's list of reactors consistent while changes are being delivered from it, tells
 * the change notes when an entity they list is destroyed, and turns type names into readable ones.
 */
#include "platform/orb/Entity.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace Orb {

Entity::~Entity() {
  if (changeNoted_) gChangeNotes.load()->destroyed(*this);
}

void Entity::orbDumpAttributes(json_t*) const {}

void Entity::orbLoadAttributes(json_t const*) {}

void Entity::isNondestructingIs(bool on) {
  if (on == isNondestructing_) return;
  isNondestructing_ = on;
  orbNotify<NotifieeBase>(kOrbLevel, [](NotifieeBase& n) { n.onIsNondestructing(); });
}

void Entity::orbNotifieeAdd(NotifieeBase* n) const {
  if (!notifiees_) notifiees_ = std::make_unique<NotifieeList>();
  notifiees_->slots.push_back(n);
}

void Entity::orbNotifieeDel(NotifieeBase* n) const {
  if (!notifiees_) return;
  auto& slots = notifiees_->slots;
  auto it = std::find(slots.begin(), slots.end(), n);
  if (it == slots.end()) return;
  // A delivery walks the slots by index. With a, b, c and b's handler removing a, erasing would
  // move c to index 1 and skip it, so the slot is emptied instead.
  if (orbPinned()) {
    *it = nullptr;
    orbHolesIs();
  } else {
    slots.erase(it);
  }
}

// Relies on the list existing, which holds once a slot has been emptied.
void Entity::orbCloseHoles() const { std::erase(notifiees_->slots, nullptr); }

std::size_t Entity::orbNotifieeCount() const {
  if (!notifiees_) return 0;
  return std::count_if(notifiees_->slots.begin(), notifiees_->slots.end(), [](auto* n) { return n != nullptr; });
}

std::ostream& operator<<(std::ostream& os, Entity const& e) { return os << e.orbTypeName() << "(" << e.name() << ")"; }

std::string demangle(std::type_info const& type) {
  int status = 0;
  char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && text ? text : type.name();
  // The demangler allocates with malloc. The result already holds a copy, and freeing null does
  // nothing.
  std::free(text);
  return result;
}

}  // namespace Orb
