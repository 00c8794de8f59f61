#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/orb/Ptr.h"
#include "platform/orb/Types.h"

namespace Orb {

// Keyed storage of the entity framework. Walks survive any change made while they run: an entry erased
// under a live iterator stays in place as a hole until the last iterator goes, so an iterator resumes
// after its key; entries added during a walk are met later in the same walk or not at all.
//
// HashMap iterates in the map's own order (insertion order); RbTreeMap ascending by key.
template <class K, class V>
class HashMap {
  struct Node {
    V value{};
    Node* prev = nullptr;
    Node* next = nullptr;
    K const* key = nullptr;
    bool live = true;
  };
  using Map = std::unordered_map<K, Node>;

 public:
  using Cursor = Node const*;

  V const* find(K const& k) const {
    auto it = map_.find(k);
    return it == map_.end() || !it->second.live ? nullptr : &it->second.value;
  }
  V* find(K const& k) { return const_cast<V*>(std::as_const(*this).find(k)); }

  // Inserts make() when the key is free; returns the stored value and whether it was inserted.
  template <class Make>
  std::pair<V*, bool> insertWith(K const& k, Make&& make) {
    auto [it, inserted] = map_.try_emplace(k);
    Node& n = it->second;
    if (!inserted && n.live) return {&n.value, false};
    if (inserted) {
      try {
        n.value = make();
      } catch (...) {
        map_.erase(it);
        throw;
      }
      n.key = &it->first;
      n.prev = tail_;
      (tail_ ? tail_->next : head_) = &n;
      tail_ = &n;
    } else {
      n.value = make();  // a hole left by a walk is filled again in place
      n.live = true;
    }
    ++size_;
    return {&n.value, true};
  }
  std::pair<V*, bool> insert(K const& k, V v) {
    return insertWith(k, [&] { return std::move(v); });
  }

  std::optional<V> erase(K const& k) {
    auto it = map_.find(k);
    if (it == map_.end() || !it->second.live) return std::nullopt;
    Node& n = it->second;
    std::optional<V> old(std::move(n.value));
    --size_;
    if (walkers_) {
      n.value = V();
      n.live = false;
      holes_.push_back(k);
    } else {
      unlink(n);
      map_.erase(it);
    }
    return old;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Cursor first() const { return skipHoles(head_); }
  bool valid(Cursor c) const { return c != nullptr; }
  Cursor next(Cursor c) const { return skipHoles(c->next); }
  K const& key(Cursor c) const { return *c->key; }
  V const& value(Cursor c) const { return c->value; }
  bool live(Cursor c) const { return c->live; }

  void walkerIs(bool on) const {
    if (on) {
      ++walkers_;
    } else if (--walkers_ == 0 && !holes_.empty()) {
      const_cast<HashMap&>(*this).closeHoles();
    }
  }

 private:
  static Cursor skipHoles(Node const* n) {
    while (n && !n->live) n = n->next;
    return n;
  }
  void unlink(Node& n) {
    (n.prev ? n.prev->next : head_) = n.next;
    (n.next ? n.next->prev : tail_) = n.prev;
  }
  void closeHoles() {
    for (K const& k : holes_) {
      auto it = map_.find(k);
      if (it == map_.end() || it->second.live) continue;
      unlink(it->second);
      map_.erase(it);
    }
    holes_.clear();
  }

  Map map_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  std::size_t size_ = 0;
  std::vector<K> holes_;
  mutable U32 walkers_ = 0;
};

template <class K, class V>
class RbTreeMap {
  struct Slot {
    V value;
    bool live;
  };
  using Map = std::map<K, Slot>;

 public:
  using Cursor = typename Map::const_iterator;

  V const* find(K const& k) const {
    auto it = map_.find(k);
    return it == map_.end() || !it->second.live ? nullptr : &it->second.value;
  }
  V* find(K const& k) { return const_cast<V*>(std::as_const(*this).find(k)); }

  template <class Make>
  std::pair<V*, bool> insertWith(K const& k, Make&& make) {
    auto [it, inserted] = map_.try_emplace(k, Slot{V(), false});
    if (it->second.live) return {&it->second.value, false};
    try {
      it->second = Slot{make(), true};
    } catch (...) {
      if (inserted) map_.erase(it);
      throw;
    }
    ++size_;
    return {&it->second.value, true};
  }
  std::pair<V*, bool> insert(K const& k, V v) {
    return insertWith(k, [&] { return std::move(v); });
  }

  std::optional<V> erase(K const& k) {
    auto it = map_.find(k);
    if (it == map_.end() || !it->second.live) return std::nullopt;
    std::optional<V> old(std::move(it->second.value));
    --size_;
    if (walkers_) {
      it->second = Slot{V(), false};
      holes_ = true;
    } else {
      map_.erase(it);
    }
    return old;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Cursor first() const { return skipHoles(map_.begin()); }
  bool valid(Cursor c) const { return c != map_.end(); }
  Cursor next(Cursor c) const { return skipHoles(++c); }
  K const& key(Cursor c) const { return c->first; }
  V const& value(Cursor c) const { return c->second.value; }
  bool live(Cursor c) const { return c->second.live; }

  void walkerIs(bool on) const {
    if (on) {
      ++walkers_;
    } else if (--walkers_ == 0 && holes_) {
      auto& self = const_cast<RbTreeMap&>(*this);
      std::erase_if(self.map_, [](auto const& e) { return !e.second.live; });
      self.holes_ = false;
    }
  }

 private:
  Cursor skipHoles(Cursor c) const {
    while (c != map_.end() && !c->second.live) ++c;
    return c;
  }

  Map map_;
  std::size_t size_ = 0;
  mutable U32 walkers_ = 0;
  bool holes_ = false;
};

// Walks one map of an owner. It holds the owner (so the map outlives it) and a copy of the current value
// (so a counted entry outlives its removal until the walk moves on).
template <class Map, class Owner>
class MapIterator {
 public:
  using Key = std::remove_cvref_t<decltype(std::declval<Map const&>().key(std::declval<typename Map::Cursor>()))>;
  using Value = std::remove_cvref_t<decltype(std::declval<Map const&>().value(std::declval<typename Map::Cursor>()))>;

  MapIterator() = default;
  MapIterator(Ptr<Owner> owner, Map const& map) : owner_(std::move(owner)), map_(&map) {
    map_->walkerIs(true);
    at(map_->first());
  }
  MapIterator(MapIterator const& o)
      : owner_(o.owner_), map_(o.map_), cursor_(o.cursor_), current_(o.current_), valid_(o.valid_) {
    if (map_) map_->walkerIs(true);
  }
  MapIterator& operator=(MapIterator o) {
    std::swap(owner_, o.owner_);
    std::swap(map_, o.map_);
    std::swap(cursor_, o.cursor_);
    std::swap(current_, o.current_);
    std::swap(valid_, o.valid_);
    return *this;
  }
  ~MapIterator() {
    current_ = Value();
    if (map_) map_->walkerIs(false);
  }

  explicit operator bool() const { return valid_; }
  MapIterator& operator++() {
    at(map_->next(cursor_));
    return *this;
  }
  Key const& key() const { return map_->key(cursor_); }
  Value const& value() const { return current_; }
  // For maps of counted entities.
  auto ptr() const { return current_; }
  auto operator->() const { return current_.ptr(); }
  auto& operator*() const { return *current_.ptr(); }
  Ptr<Owner> const& owner() const { return owner_; }

 private:
  void at(typename Map::Cursor c) {
    cursor_ = c;
    valid_ = map_->valid(c);
    current_ = valid_ ? map_->value(c) : Value();
  }

  Ptr<Owner> owner_;
  Map const* map_ = nullptr;
  typename Map::Cursor cursor_{};
  Value current_{};
  bool valid_ = false;
};

}  // namespace Orb
