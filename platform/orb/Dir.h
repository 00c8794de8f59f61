#pragma once

#include <string>

#include "platform/orb/Collection.h"
#include "platform/orb/Entity.h"
#include "platform/orb/Notifiee.h"
#include "platform/orb/Reactor.h"

namespace Orb {

// A state-database directory: named entries, each an entity of any type (or a name listed without one).
class Dir : public Entity {
 public:
  using Ptr = Orb::Ptr<Dir>;
  using PtrConst = Orb::Ptr<Dir const>;
  using EntryMap = RbTreeMap<Name, Orb::Ptr<Entity>>;
  using EntryIterator = MapIterator<EntryMap, Dir>;
  using EntryIteratorConst = MapIterator<EntryMap, Dir const>;
  static constexpr U8 kOrbLevel = Entity::kOrbLevel + 1;
  enum : AttributeId { kEntityPtrAttr = Entity::kOrbAttributeEnd, kOrbAttributeEnd };

  explicit Dir(Name const& name = Name()) : Entity(name) {}
  ~Dir() override;

  // The entry's entity; empty when absent or only listed.
  Orb::Ptr<Entity> entityPtr(Name const& name) const;
  // The entry as T; empty when absent or of another type.
  template <class T>
  Orb::Ptr<T> entityPtr(Name const& name) const {
    return ptrCast<T>(entityPtr(name));
  }
  bool listed(Name const& name) const { return entries_.find(name) != nullptr; }
  std::size_t entries() const { return entries_.size(); }

  // Puts `entity` (or, when empty, just the name) under `name`, replacing what was there.
  void entityPtrIs(Name const& name, Orb::Ptr<Entity> const& entity);
  // Makes sure an entity of the registered type `typeName` stands under `name`; an existing entry of that
  // type stays. Empty when the type is unknown.
  Orb::Ptr<Entity> entityIs(Name const& name, std::string const& typeName);
  template <class T>
  Orb::Ptr<T> entityIs(Name const& name, std::string const& typeName) {
    return ptrCast<T>(entityIs(name, typeName));
  }
  // Removes the entry; an absent name is harmless. Returns what was there.
  Orb::Ptr<Entity> entityDel(Name const& name);

  EntryIterator entryIterator() { return EntryIterator(Ptr(this), entries_); }
  EntryIteratorConst entryIteratorConst() const { return EntryIteratorConst(PtrConst(this), entries_); }

  char const* orbTypeName() const override { return "Orb::Dir"; }
  std::string attributeString(AttributeId id) const override;
  void orbDumpAttributes(json_t* object) const override;
  void orbLoadAttributes(json_t const* object) override;

  class NotifieeConst : public NotifieeBase {
   public:
    explicit NotifieeConst(Orb::Ptr<Dir const> const& n = nullptr) : NotifieeBase(kOrbLevel) { orbBind(n); }
    Orb::Ptr<Dir const> notifier() const {
      return Orb::Ptr<Dir const>(static_cast<Dir const*>(notifierEntity().ptr()));
    }
    virtual void notifierIs(Orb::Ptr<Dir const> const& n) { orbBind(n); }
    // An entry added, replaced or removed.
    virtual void onEntityPtr(Name const&) {}
    virtual void onEntityPtr() {}
    virtual void onEntityPtrorbImmediate() {}

   protected:
    void orbReplayCollections() override { onEntityPtrorbImmediate(); }
  };
  using Notifiee = NotifieeConst;

  // An entry runs the owner's handleEntityPtr(name), the whole directory its handleEntityPtr(); a rebinding
  // replays the whole directory where Replay lists kEntityPtrAttr (Orb::Forwarding).
  template <class Owner, AttributeId... Replay>
  class Forward : public Forwarding<Owner, NotifieeConst, Replay...> {
   public:
    using Forwarding<Owner, NotifieeConst, Replay...>::Forwarding;
    static_assert(((Replay == kEntityPtrAttr || isReplayFlag(Replay)) && ...), "a directory replays its entries");
    void onEntityPtr(Name const& k) override {
      if constexpr (requires(Owner & o, Name const& key) { o.handleEntityPtr(key); })
        this->forward([&](Owner& o) { o.handleEntityPtr(k); });
    }
    void onEntityPtrorbImmediate() override {
      if constexpr (requires(Owner & o) { o.handleEntityPtr(); }) this->forward([](Owner& o) { o.handleEntityPtr(); });
    }

   protected:
    void orbReplayAttr(AttributeId) override { onEntityPtrorbImmediate(); }
  };

 private:
  void changed(Name name);

  EntryMap entries_;
};

}  // namespace Orb
