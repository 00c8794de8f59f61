#pragma once

#include <string>
#include <utility>

#include "platform/orb/Collection.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Ptr.h"
#include "platform/orb/ValueText.h"

namespace Orb {

// Refuses a child re-created with another constructor input (compared by identity).
template <class T>
void sameInput(char const* attribute, T const& given, T const& current) {
  if (!(given == current)) throwNameInUseException(attribute, valueToStrep(given), valueToStrep(current));
}

// Notes a child that asks to be removed while its owner is still creating it: such a child is not kept.
class Creation {
 public:
  template <class Make>
  auto run(Make&& make) {
    bool const outer = std::exchange(active_, true);
    bool const endedOuter = std::exchange(ended_, false);
    auto child = validPtr(make());
    ended = std::exchange(ended_, endedOuter);
    active_ = outer;
    return child;
  }
  // Called by the removal operation: true when the removal is the new child's own.
  bool endDuringCreation() {
    if (!active_) return false;
    ended_ = true;
    return true;
  }
  bool ended = false;  // of the last run

 private:
  bool active_ = false;
  bool ended_ = false;
};

// A single child: kept on identical inputs, else the new one is built and initialised first, then the old one
// is released without being switched off. `del` switches the removed child off.
template <class Child>
class ChildSlot {
 public:
  Ptr<Child> const& child() const { return child_; }
  Child* operator->() const { return child_.ptr(); }
  explicit operator bool() const { return bool(child_); }

  // `same(child)` tells whether the held child was built on the given inputs; `make()` builds a new one.
  template <class Same, class Make>
  Ptr<Child> is(Same&& same, Make&& make) {
    if (child_ && same(*child_)) return child_;
    Ptr<Child> fresh = creation_.run(std::forward<Make>(make));
    Ptr<Child> old = std::move(child_);
    if (!creation_.ended) child_ = std::move(fresh);
    return child_;
  }

  Ptr<Child> del() {
    if (creation_.endDuringCreation()) return Ptr<Child>();
    Ptr<Child> old = std::move(child_);
    if (old) old->hasNotificationActiveIs(false);
    return old;
  }

 private:
  Ptr<Child> child_;
  Creation creation_;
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

  // The child under k when `check(child)` accepts the inputs (it throws otherwise); else a new one from `make()`,
  // which constructs, initialises and switches it on before it is entered.
  template <class Check, class Make>
  Ptr<Child> is(K const& k, Check&& check, Make&& make) {
    if (auto const* p = map_.find(k)) {
      check(**p);
      return *p;
    }
    Ptr<Child> fresh = creation_.run(std::forward<Make>(make));
    if (creation_.ended) return Ptr<Child>();
    auto [slot, inserted] = map_.insert(k, fresh);
    if (!inserted) *slot = fresh;
    return fresh;
  }

  Ptr<Child> del(K const& k) {
    if (creation_.endDuringCreation()) return Ptr<Child>();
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

 private:
  Map map_;
  Creation creation_;
};

}  // namespace Orb
