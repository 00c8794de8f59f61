#pragma once

#include <set>
#include <vector>

namespace Host {

// Makes a keyed collection hold exactly the wanted keys: `add` for the missing ones, `del` for the others.
// `each` walks the existing keys (it is given a function to call per key).
template <class K, class Each, class Add, class Del>
void syncKeys(std::set<K> const& wanted, Each&& each, Add&& add, Del&& del) {
  std::vector<K> gone;
  each([&](K const& k) {
    if (!wanted.contains(k)) gone.push_back(k);
  });
  for (auto const& k : gone) del(k);
  for (auto const& k : wanted) add(k);
}

}  // namespace Host
