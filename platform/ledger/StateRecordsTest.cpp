// The record form of saved entities: what one write holds, and the nested entities read back from records.
#include "platform/ledger/StateRecords.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ledger/LedgerTestModel.h"
#include "platform/ledger/StateRefusal.h"
#include "platform/orb/Dir.h"
#include "platform/orb/Json.h"

namespace {

using LedgerTest::Box;
using Orb::Ptr;

// Sorted keys make two texts equal whenever the values are, in whatever order the keys were set.
std::string text(json_t const* j) {
  std::unique_ptr<char, decltype(&std::free)> const t(json_dumps(j, JSON_SORT_KEYS | JSON_COMPACT), &std::free);
  return t ? t.get() : "";
}

// The roots object of a state file for these entities.
Orb::JsonOwner rootsOf(std::vector<std::pair<std::string, Orb::Entity const*>> const& roots) {
  // Each path leads to [ID, TYPE], the shape nestedEntities() asks of its roots.
  Orb::JsonOwner out(json_object());
  for (auto const& [path, e] : roots)
    json_object_set_new(out.get(), path.c_str(),
                        json_pack("[Is]", static_cast<json_int_t>(Ledger::recordId(*e)), e->orbTypeName()));
  return out;
}

// The nested form the generic dump gives, as the saved entities hold it.
std::string dumped(std::vector<std::pair<std::string, Orb::Entity const*>> const& roots) {
  Orb::JsonOwner out(json_object());
  for (auto const& [path, e] : roots) {
    json_t* entity = Orb::dumpJson(*e);
    // The type is set on the root here because nestedEntities() sets it there too; without it the
    // two texts would differ.
    json_object_set_new(entity, "_type", json_string(e->orbTypeName()));
    json_object_set_new(out.get(), path.c_str(), entity);
  }
  return text(out.get());
}

using Changed = std::vector<Orb::Entity const*>;

// Every record ends with a line feed, and JSON escapes those inside strings, so this is the number
// of records.
std::size_t lineCount(std::string const& lines) { return std::count(lines.begin(), lines.end(), '\n'); }

// A directory with a box, which has a port and a lid, and with an inner directory that has another
// box. A single box stands outside. The entry "listed" has no entity and so adds no record.
struct World {
  World() {
    box->labelIs("published");
    box->portIs("p1")->upIs(true);
    box->lidIs("lid")->upIs(true);
    dir->entityPtrIs("box", box);
    dir->entityPtrIs("listed", nullptr);
    auto const inner = dir->entityIs<Orb::Dir>("inner", "Orb::Dir");
    inner->entityIs<LedgerTest::OtherBox>("other", "LedgerTest::OtherBox")->labelIs("deep");
  }
  Ptr<Orb::Dir> dir{new Orb::Dir("out")};
  Ptr<Box> box{new Box("box")};
  Ptr<Box> single{new Box("single")};
};

// Writes two roots into one text and expects the nested form read from it to equal the direct dump
// of the same entities.
TEST(StateRecords, TheRecordsOfEveryEntityGiveTheirNestedDumpBack) {
  World w;
  Ledger::RecordLines lines;
  lines.wholeIs(*w.dir);
  lines.wholeIs(*w.single);
  // The directory, its box with the port and the lid, the inner directory with its box; the single box.
  EXPECT_EQ(lineCount(lines.text()), 7u);
  std::vector<std::pair<std::string, Orb::Entity const*>> const roots = {{"out", w.dir.ptr()},
                                                                         {"single", w.single.ptr()}};
  EXPECT_EQ(text(Ledger::nestedEntities(lines.text(), rootsOf(roots).get()).get()), dumped(roots));
}

TEST(StateRecords, AChangeWritesTheChangedEntityAndWhatMovedIntoIt) {
  World w;
  Ledger::RecordLines whole;
  // Writing everything clears the moved marks, so what the cases write below comes from their own
  // changes.
  whole.wholeIs(*w.dir);
  EXPECT_FALSE(w.box->orbMoved());

  // Each change gives the entities it changed, in the order their changes come.
  struct Case {
    char const* what;
    std::function<std::vector<Orb::Entity const*>()> change;
    std::size_t lines;
  };
  // The cases share one world and run in this order; the last takes out the entry "back" that the
  // one before it put in. The expected counts are: the box alone; the directory, the new box and
  // its port; the directory and the box with port and lid; and the same four again. In the last
  // case the box comes first, is written whole in three lines and loses its mark, so the directory
  // adds just its own line.
  std::vector<Case> const cases = {
      {"an attribute", [&] { return w.box->labelIs("relabelled"), Changed{w.box.ptr()}; }, 1},
      {"an entry that came, with its own entry",
       [&] {
         w.dir->entityIs<Box>("new", "LedgerTest::Box")->portIs("p9");
         return Changed{w.dir.ptr()};
       },
       3},
      {"an entity taken out and put back, changed meanwhile",
       [&] {
         Ptr<Orb::Entity> const taken = w.dir->entityDel("box");
         // The port changes while its box is outside the directory. It is not among the returned
         // entities, yet its new value is saved, because the box has moved and is written whole.
         w.box->portIs("p1")->upIs(false);
         w.dir->entityPtrIs("back", taken);
         return Changed{w.dir.ptr()};
       },
       4},
      {"an entity that moved, its own change first",
       [&] {
         w.dir->entityPtrIs("box", w.dir->entityDel("back"));
         w.box->labelIs("moved");
         return Changed{w.box.ptr(), w.dir.ptr()};
       },
       4},
  };
  // Later writes are appended to the first one, as in a growing state file, and the nested form
  // must match the world after the last change.
  std::string all = whole.text();
  for (Case const& c : cases) {
    Ledger::RecordLines lines;
    for (Orb::Entity const* e : c.change()) lines.changedIs(*e);
    EXPECT_EQ(lineCount(lines.text()), c.lines) << c.what << ": " << lines.text();
    all += lines.text();
  }
  std::vector<std::pair<std::string, Orb::Entity const*>> const roots = {{"out", w.dir.ptr()}};
  EXPECT_EQ(text(Ledger::nestedEntities(all, rootsOf(roots).get()).get()), dumped(roots));

  // What moved is written whole once, then only as it changes.
  w.box->portIs("p1")->upIs(true);
  // A new RecordLines has empty sets, so the single line shows that the port's own mark was
  // cleared when its box was written whole.
  Ledger::RecordLines again;
  again.changedIs(*w.box->port("p1"));
  EXPECT_EQ(lineCount(again.text()), 1u);
}

TEST(StateRecords, RecordsThatDoNotFitTogetherAreRefused) {
  struct Case {
    char const* lines;
    char const* roots;
    char const* reason;
  };
  // Each case breaks one rule and names the refusal it must meet. In the last, sizes add up from
  // the inside: record 4 counts 1, record 3 counts 1 + 1 + 1 = 3, record 2 counts 1 + 3 + 3 = 7
  // and record 1 counts 1 + 7 + 7 = 15. Four records allow at most 8.
  std::vector<Case> const cases = {
      {"[1,{},[]]", R"({"a": [1, "Orb::Dir"]})", "record line 1 is cut"},
      {"[1,{},[]]\n{}\n", R"({"a": [1, "Orb::Dir"]})", "record line 2 is no record"},
      {"[1,{},[]]\n", R"({"a": [2, "Orb::Dir"]})", "record 2 is missing"},
      {"[1,{},[]]\n", R"({"a": 1})", "\"a\" has no record and type"},
      {"[1,{\"b\":{}},[[2,\"b\"]]]\n", R"({"a": [1, "Orb::Dir"]})", "record 2 is missing"},
      {"[1,{\"b\":{}},[[1,\"b\"]]]\n", R"({"a": [1, "Orb::Dir"]})", "record 1 holds itself"},
      {"[1,{\"b\":3},[[2,\"b\"]]]\n[2,{},[]]\n", R"({"a": [1, "Orb::Dir"]})",
       "record 1 holds an entity where it has no object"},
      {"[1,{\"b\":{}},[[\"2\",\"b\"]]]\n", R"({"a": [1, "Orb::Dir"]})",
       "record 1 holds an entity without a record or a place"},
      // Each record holds the next one twice: the nested form would double at every step.
      {"[1,{\"x\":{},\"y\":{}},[[2,\"x\"],[2,\"y\"]]]\n[2,{\"x\":{},\"y\":{}},[[3,\"x\"],[3,\"y\"]]]\n"
       "[3,{\"x\":{},\"y\":{}},[[4,\"x\"],[4,\"y\"]]]\n[4,{},[]]\n",
       R"({"a": [1, "Orb::Dir"]})", "records hold 15 entities, more than twice their number"},
  };
  for (Case const& c : cases) {
    Orb::JsonOwner const roots(json_loads(c.roots, 0, nullptr));
    try {
      Ledger::nestedEntities(c.lines, roots.get());
      // Reached just when nothing was thrown; the reason tells which case it was.
      ADD_FAILURE() << c.reason;
    } catch (Ledger::StateRefusal const& e) {
      EXPECT_STREQ(e.what(), c.reason);
    }
  }
}

TEST(StateRecords, TheLastRecordOfAnEntityCountsAndRecordsNothingHoldsAreLeftOut) {
  Orb::JsonOwner const roots(json_loads(R"({"a": [1, "LedgerTest::Box"]})", 0, nullptr));
  // Records 1 and 2 each come twice, and their later lines must win. Record 3 is well formed, but
  // neither the root nor another record names it, so it must not show up in the result.
  std::string const lines =
      "[1,{\"label\":\"old\",\"lid\":{\"_name\":\"l\"}},[[2,\"lid\"]]]\n[2,{\"up\":false},[]]\n[3,{\"up\":true},[]]\n"
      "[2,{\"up\":true},[]]\n[1,{\"label\":\"new\",\"lid\":{\"_name\":\"l\"}},[[2,\"lid\"]]]\n";
  // The lid has "_name" from its holder's stand and "up" from record 2, which shows both sources
  // merged into one object.
  EXPECT_EQ(text(Ledger::nestedEntities(lines, roots.get()).get()),
            R"({"a":{"_type":"LedgerTest::Box","label":"new","lid":{"_name":"l","up":true}}})");
}

}  // namespace
