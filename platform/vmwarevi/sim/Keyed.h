#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace VmwareVI::Sim {

// Records by their `key`, walked in the order they were first entered; find, put and erase cost O(1).
template <class T>
class Keyed {
 public:
  T const* find(std::string const& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &*slots_[it->second];
  }
  T* find(std::string const& key) { return const_cast<T*>(std::as_const(*this).find(key)); }

  // Enters the record, or replaces the one of the same key in its place.
  T& put(T record) {
    auto [it, added] = index_.try_emplace(record.key, slots_.size());
    if (added) return slots_.emplace_back(std::move(record)).value();
    return slots_[it->second].emplace(std::move(record));
  }

  void erase(std::string const& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    slots_[it->second].reset();
    index_.erase(it);
  }

  template <class F>
  void forEach(F&& f) const {
    for (auto const& s : slots_)
      if (s) f(*s);
  }

  std::vector<T> all() const {
    std::vector<T> out;
    out.reserve(index_.size());
    forEach([&](T const& r) { out.push_back(r); });
    return out;
  }

 private:
  std::vector<std::optional<T>> slots_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace VmwareVI::Sim
