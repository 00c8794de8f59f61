#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/orb/Collection.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Inputs.h"
#include "platform/orb/Make.h"
#include "platform/orb/Ptr.h"

namespace Orb {

// A child is built on its `Inputs` (a struct with operator==, read back by `inputs()`) by `Orb::make`:
// constructed, initialised where it has a start-up handler, then switched on.

// A single child: kept on identical inputs, else the new one is built and initialised first, then the old one
// is released without being switched off. `del` switches the removed child off.
template <class Child>
class ChildSlot {
 public:
  Ptr<Child> const& child() const { return child_; }
  Child* operator->() const { return child_.ptr(); }
  explicit operator bool() const { return bool(child_); }

  template <class Inputs>
  Ptr<Child> is(Inputs const& in) {
    return is([&](Child const& held) { return held.inputs() == in; }, [&] { return make<Child>(in); });
  }

  // `same(child)` tells whether the held child was built on the given inputs; `build()` makes a new one.
  template <class Same, class Build>
  Ptr<Child> is(Same&& same, Build&& build) {
    if (child_ && same(*child_)) return child_;
    bool const outer = std::exchange(creating_, true);
    bool const endedOuter = std::exchange(ended_, false);
    Ptr<Child> fresh = validPtr(build());
    bool const ended = std::exchange(ended_, endedOuter);
    creating_ = outer;
    Ptr<Child> const old = std::move(child_);
    if (!ended) child_ = std::move(fresh);
    return child_;
  }

  // During a creation this is the new child ending itself: it is not kept, and the old one goes as replaced.
  Ptr<Child> del() {
    if (creating_) {
      ended_ = true;
      return Ptr<Child>();
    }
    Ptr<Child> old = std::move(child_);
    if (old) old->hasNotificationActiveIs(false);
    return old;
  }

  // The owner's switching and teardown.
  template <class Owner>
  void orbNotificationActiveIs(bool on, Owner const&) {
    if (child_) child_->hasNotificationActiveIs(on);
  }
  void orbZombieIs(bool) {}
  template <class Owner>
  void orbTearDown(Owner const&) {
    del();
  }

 private:
  Ptr<Child> child_;
  bool creating_ = false;
  bool ended_ = false;
};

// Keyed child state machines, one per key; removal does not switch a child off.
template <class K, class Child>
class ChildMap {
 public:
  using Map = HashMap<K, Ptr<Child>>;
  template <class Owner>
  using Iterator = MapIterator<Map, Owner>;

  Ptr<Child> operator()(K const& k) const {
    auto const* p = map_.find(k);
    return p ? *p : Ptr<Child>();
  }
  std::size_t size() const { return map_.size(); }

  // The child under k when built on the same inputs; other inputs are refused (name in use); else a new one,
  // entered once it is initialised and switched on (its own key is not found while it initialises).
  template <class Inputs>
  Ptr<Child> is(K const& k, Inputs const& in) {
    return is(
        k, [&](Child const& held) { sameInputs(in, held.inputs()); }, [&] { return make<Child>(in); });
  }

  // `check(child)` throws when the held child was built on other inputs; `build()` makes a new one.
  template <class Check, class Build>
  Ptr<Child> is(K const& k, Check&& check, Build&& build) {
    if (auto const* p = map_.find(k)) {
      check(**p);
      return *p;
    }
    std::optional<K> outer = std::exchange(creating_, k);
    bool const endedOuter = std::exchange(ended_, false);
    Ptr<Child> fresh = validPtr(build());
    bool const ended = std::exchange(ended_, endedOuter);
    creating_ = std::move(outer);
    if (ended) return Ptr<Child>();
    auto [slot, inserted] = map_.insert(k, fresh);
    if (!inserted) *slot = fresh;
    return fresh;
  }

  // The child under k built on `in`, where the outside data may have put another entity under the key: a
  // child held there on other inputs is removed first and handed to `gone` (Orb::released, Orb::switchedOff or
  // the owner's own withdrawal), then the new one is made as by `is`. With `Entity` (the input naming the
  // key's entity, `&Inputs::vnic`) only another entity replaces; other inputs that differ are refused as by
  // `is`.
  template <auto Entity = nullptr, class Inputs = typename Child::Inputs, class Gone>
  Ptr<Child> replace(K const& k, std::type_identity_t<Inputs> const& in, Gone&& gone) {
    if (auto const held = (*this)(k); held && !same<Entity>(held->inputs(), in))
      if (auto const old = del(k)) gone(*old);
    return is(k, in);
  }

  // Removing the key being created means the new child ends itself: it is not kept. Other keys go as usual.
  Ptr<Child> del(K const& k) {
    if (creating_ && *creating_ == k) {
      ended_ = true;
      return Ptr<Child>();
    }
    auto old = map_.erase(k);
    return old ? *old : Ptr<Child>();
  }

  // Walks the children; the walk resumes after the current key whatever `f` adds or removes.
  template <class Owner>
  Iterator<Owner> iterator(Ptr<Owner> const& owner) const {
    return Iterator<Owner>(owner, map_);
  }

  template <class Owner>
  void delAll(Ptr<Owner> const& owner) {
    for (auto it = iterator(owner); it; ++it) del(it.key());
  }

  template <class Owner, class F>
  void forEach(Ptr<Owner> const& owner, F&& f) const {
    for (auto it = iterator(owner); it; ++it) f(*it);
  }

  // The owner's switching and teardown.
  template <class Owner>
  void orbNotificationActiveIs(bool on, Ptr<Owner> const& owner) {
    forEach(owner, [on](Child& child) { child.hasNotificationActiveIs(on); });
  }
  void orbZombieIs(bool) {}
  template <class Owner>
  void orbTearDown(Ptr<Owner> const& owner) {
    delAll(owner);
  }

 private:
  template <auto Entity, class Inputs>
  static bool same(Inputs const& held, Inputs const& given) {
    if constexpr (std::is_null_pointer_v<decltype(Entity)>)
      return held == given;
    else
      return held.*Entity == given.*Entity;
  }

  Map map_;
  std::optional<K> creating_;
  bool ended_ = false;
};

// What becomes of a keyed child replaced by ChildMap::replace: let go as it is, or switched off first.
inline constexpr auto released = [](auto&) {};
inline constexpr auto switchedOff = [](auto& old) { old.hasNotificationActiveIs(false); };

}  // namespace Orb
