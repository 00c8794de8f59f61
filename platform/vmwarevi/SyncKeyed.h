#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace VmwareVI {

// Removes from a keyed collection every entry that no record names. `it` walks the collection;
// `keyOf(record)` gives a record's key text.
template <class Iterator, class Records, class KeyOf, class Del>
void removeMissing(Iterator it, Records const& records, KeyOf keyOf, Del del) {
  std::unordered_set<std::string_view> keep;
  keep.reserve(records.size());
  for (auto const& r : records) keep.insert(keyOf(r));
  for (; it; ++it)
    if (!keep.contains(it.key().stringValue())) del(it.key());
}

inline constexpr auto keyField = [](auto const& r) -> std::string const& { return r.key; };
inline constexpr auto pairKey = [](auto const& p) -> std::string const& { return p.first; };

// Makes a keyed collection hold one entry per record: first the entries without a record go, so that a
// key is never replaced in one step, then each record is entered or updated, in the records' order.
template <class Iterator, class Records, class KeyOf, class Del, class Upsert>
void syncKeyed(Iterator it, Records const& records, KeyOf keyOf, Del del, Upsert upsert) {
  removeMissing(std::move(it), records, keyOf, del);
  for (auto const& r : records) upsert(r);
}

}  // namespace VmwareVI
