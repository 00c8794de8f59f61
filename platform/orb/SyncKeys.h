#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orb {

// Removes from a keyed collection every key `keep(key)` refuses. `it` walks the collection.
template <class Iterator, class Del, class Keep>
void removeUnkept(Iterator it, Del del, Keep keep) {
  std::vector<std::decay_t<decltype(it.key())>> gone;
  for (; it; ++it)
    if (!keep(it.key())) gone.push_back(it.key());
  for (auto const& k : gone) del(k);
}

// Makes a keyed collection hold exactly the wanted keys: first the others go, so that a key is never
// replaced in one step, then `add` is called for each wanted key.
template <class Iterator, class Set, class Del, class Add>
void syncKeys(Iterator it, Set const& wanted, Del del, Add add) {
  removeUnkept(std::move(it), del, [&](auto const& k) { return wanted.contains(k); });
  for (auto const& k : wanted) add(k);
}

inline constexpr auto keyField = [](auto const& r) -> std::string const& { return r.key; };
inline constexpr auto pairKey = [](auto const& p) -> std::string const& { return p.first; };

// The keys of the entries that no record names; `keyOf(record)` gives a record's key text.
template <class Iterator, class Records, class KeyOf>
auto missingKeys(Iterator it, Records const& records, KeyOf keyOf) {
  std::unordered_set<std::string_view> named;
  named.reserve(records.size());
  for (auto const& r : records) named.insert(keyOf(r));
  std::vector<std::decay_t<decltype(it.key())>> missing;
  for (; it; ++it)
    if (!named.contains(it.key().stringValue())) missing.push_back(it.key());
  return missing;
}

// Removes every entry that no record names.
template <class Iterator, class Records, class KeyOf, class Del>
void removeMissing(Iterator it, Records const& records, KeyOf keyOf, Del del) {
  for (auto const& k : missingKeys(std::move(it), records, keyOf)) del(k);
}

// The same as syncKeys for records: the entries without a record go, then each record is entered or
// updated (`upsert`), in the records' order.
template <class Iterator, class Records, class KeyOf, class Del, class Upsert>
void syncKeyed(Iterator it, Records const& records, KeyOf keyOf, Del del, Upsert upsert) {
  removeMissing(std::move(it), records, keyOf, del);
  for (auto const& r : records) upsert(r);
}

}  // namespace Orb
