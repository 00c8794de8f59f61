#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/orb/Ptr.h"
#include "platform/orb/Types.h"

typedef struct json_t json_t;

namespace Orb {

class NotifieeBase;
using AttributeId = U32;

// Base of every data type: a name, a parent and the list of reactors watching it.
class Entity : public PtrInterface {
 public:
  using Ptr = Orb::Ptr<Entity>;
  using PtrConst = Orb::Ptr<Entity const>;

  // Depth in the type hierarchy and attribute ids; generated types count on from here.
  static constexpr U8 kOrbLevel = 0;
  static constexpr AttributeId kOrbAttributeEnd = 1;

  explicit Entity(Name name = Name()) : name_(std::move(name)) {}
  ~Entity() override;

  virtual Name name() const { return name_; }

  Entity* parent() const { return parent_; }
  void parentIs(Entity* p) {
    parent_ = p;
    if (p) moved_ = true;
  }
  AttributeId parentAttrId() const { return parentAttrId_; }
  void parentAttrIdIs(AttributeId id) { parentAttrId_ = id; }
  std::string parentAttr() const { return parent_ ? parent_->attributeString(parentAttrId_) : std::string(); }

  bool isNondestructing() const { return isNondestructing_; }
  void isNondestructingIs(bool on);

  // Whether the entity was given a parent since its copy was last written whole (orbMovedClear): a keeper of
  // copies (the state file) writes such an entity whole, with all it holds.
  bool orbMoved() const { return moved_; }
  void orbMovedClear() const { moved_ = false; }

  // Name of one of this type's attributes; empty for an id it does not have.
  virtual std::string attributeString(AttributeId) const { return std::string(); }
  // Registered type name, e.g. "Orb::Dir".
  virtual char const* orbTypeName() const { return "Orb::Entity"; }
  // Writes this entity's attributes and owned children into a JSON object...
  virtual void orbDumpAttributes(json_t* object) const;
  // ...and restores them from one (secrets and references are not restored).
  virtual void orbLoadAttributes(json_t const* object);

  // Reactor registration (loop thread only).
  void orbNotifieeAdd(NotifieeBase* n) const;
  void orbNotifieeDel(NotifieeBase* n) const;
  std::size_t orbNotifieeCount() const;

  // Calls f on every reactor that may be told about an attribute declared at depth `level`.
  template <class N, class F>
  void orbNotify(U8 level, F&& f) const;

 private:
  struct NotifieeList {
    std::vector<NotifieeBase*> slots;
  };
  class DispatchGuard;
  bool orbDeliverable(NotifieeBase const* n, U8 level) const;
  void orbCloseHoles() const override;
  // Whether the change notes that are on note this entity's changes.
  bool orbNoted() const;

  Name name_;
  Entity* parent_ = nullptr;
  AttributeId parentAttrId_ = 0;
  bool isNondestructing_ = false;
  mutable bool moved_ = false;
  // Listed by the change notes that are on (ChangeNotes.h); the root of the entities they note.
  mutable bool changeNoted_ = false;
  mutable bool notesRoot_ = false;
  mutable std::unique_ptr<NotifieeList> notifiees_;

  friend class ChangeNotes;
};

// Text form of an entity in traces.
std::ostream& operator<<(std::ostream& os, Entity const& e);

// Class name of a dynamic type, e.g. "VmwareVI::VI".
std::string demangle(std::type_info const& type);

}  // namespace Orb

#include "platform/orb/ChangeNotes.h"
#include "platform/orb/Notifiee.h"

namespace Orb {

class Entity::DispatchGuard {
 public:
  explicit DispatchGuard(Entity const& e) : e_(e) { e_.orbPin(); }
  ~DispatchGuard() { e_.orbUnpin(); }

 private:
  Entity const& e_;
};

// A listed reactor is active (switching off unlists it); it may still have turned zombie.
inline bool Entity::orbDeliverable(NotifieeBase const* n, U8 level) const {
  return n && n->orbLevel() >= level && !n->orbMarkedForDeletion();
}

inline bool Entity::orbNoted() const {
  for (Entity const* e = this; e; e = e->parent_)
    if (e->notesRoot_) return true;
  return false;
}

template <class N, class F>
void Entity::orbNotify(U8 level, F&& f) const {
  if (ChangeNotes* notes = gChangeNotes.load(std::memory_order_relaxed); notes && !changeNoted_ && orbNoted())
    notes->changed(*this);
  NotifieeList* list = notifiees_.get();
  if (!list || list->slots.empty()) return;
  DispatchGuard guard(*this);
  // Reactors added while this change is being delivered wait for the next one.
  std::size_t const n = list->slots.size();
  for (std::size_t i = 0; i < n; ++i) {
    NotifieeBase* r = list->slots[i];
    if (orbDeliverable(r, level)) f(static_cast<N&>(*r));
  }
}

}  // namespace Orb
