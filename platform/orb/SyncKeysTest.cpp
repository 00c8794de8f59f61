/*
 * Runs both sync functions over a small map that journals its calls, and compares the journal with
 * the expected one. The collection starts with a, b and d and should end with a and c, so b and d
 * must go before anything is entered, and a is entered again although it is already there. The two
 * cases differ in the order of entry: sorted for the set of keys, as listed for the records.
 */
#include "platform/orb/SyncKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A keyed collection as the generated ones walk it, keyed by text; every call is noted in order.
struct Keyed {
  struct Key {
    std::string text;
    std::string const& stringValue() const { return text; }
    bool operator<(Key const& o) const { return text < o.text; }
  };
  // Erasing the entry it stands on would invalidate `at`, so keys to delete have to be collected
  // before the first del.
  struct Iterator {
    std::map<Key, int> const* entries;
    std::map<Key, int>::const_iterator at;
    explicit operator bool() const { return at != entries->end(); }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    Key const& key() const { return at->first; }
  };

  Iterator iterator() const { return Iterator{&entries, entries.begin()}; }
  void del(Key const& k) {
    // `k` is read again after the erase, so it must not refer to the erased entry's own key.
    // removeUnkept passes copies.
    entries.erase(k);
    calls.push_back("del " + k.text);
  }
  void is(std::string const& k) {
    entries[Key{k}] = 1;
    calls.push_back("is " + k);
  }

  std::map<Key, int> entries;
  std::vector<std::string> calls;
};

TEST(SyncKeysTest, TheUnwantedGoFirstThenEveryWantedOneIsEnteredInOrder) {
  struct Record {
    std::string key;
  };
  std::vector<Record> const records = {{"c"}, {"a"}};
  struct Case {
    char const* name;
    void (*sync)(Keyed& k, std::vector<Record> const& records);
    std::vector<std::string> calls;
  };
  Case const cases[] = {
      {"set of keys",
       [](Keyed& k, std::vector<Record> const&) {
         Orb::syncKeys(
             k.iterator(), std::set<Keyed::Key>{{"a"}, {"c"}}, [&](Keyed::Key const& key) { k.del(key); },
             [&](Keyed::Key const& key) { k.is(key.text); });
       },
       {"del b", "del d", "is a", "is c"}},
      {"records",
       [](Keyed& k, std::vector<Record> const& r) {
         Orb::syncKeyed(
             k.iterator(), r, Orb::keyField, [&](Keyed::Key const& key) { k.del(key); },
             [&](Record const& rec) { k.is(rec.key); });
       },
       {"del b", "del d", "is c", "is a"}},
  };
  for (auto const& c : cases) {
    Keyed k;
    // Written straight into the map, so the starting keys leave no calls in the journal.
    for (char const* key : {"a", "b", "d"}) k.entries[Keyed::Key{key}] = 0;
    c.sync(k, records);
    EXPECT_EQ(k.calls, c.calls) << c.name;
    EXPECT_EQ(k.entries.size(), 2u) << c.name;
  }
}

}  // namespace
