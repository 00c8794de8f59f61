// The state file: what a restarted process finds, written atomically and only when something changed.
#include <gtest/gtest.h>
#include <jansson.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ledger/EntityManager.h"
#include "platform/ledger/LedgerTestModel.h"
#include "platform/ledger/StateFile.h"
#include "platform/ledger/StatePersistence.h"
#include "platform/ledger/StateRefusal.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Json.h"
#include "platform/orb/TestLoop.h"

namespace {

namespace fs = std::filesystem;
using Ledger::EntityManager;
using Ledger::Mount;
using Orb::Ptr;

struct Agent : Ledger::Mounter {
  using Mounter::Mounter;
};

// A file that cannot be opened reads as "", just like an empty one.
std::string fileText(fs::path const& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is a temporary, so the text is written out and the file
// closed by the end of the statement.
void fileTextIs(fs::path const& p, std::string const& text) { std::ofstream(p) << text; }

// The names in a directory: no temporary may be left beside the state file.
std::set<std::string> namesIn(fs::path const& dir) {
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The state file at `file` and the records file it names: all that a save leaves.
std::set<std::string> savedFiles(fs::path const& file) {
  // Without a readable state file the jansson calls pass the null along and `data` is null,
  // leaving just the file's own name. The set is sorted and '.' comes before 's', so for
  // "state.json" with records ".state.json.N" the first element is the records file; the tests
  // below take *begin() for that.
  Orb::JsonOwner const state(json_load_file(file.c_str(), 0, nullptr));
  char const* data = json_string_value(json_object_get(state.get(), "data"));
  std::set<std::string> names{file.filename().string()};
  if (data) names.insert(data);
  return names;
}

// Sorted keys and no spaces make two dumps of equal content equal as text. jansson hands out the
// dump in allocated memory that the caller must free, and null when it fails.
std::string compact(json_t const* j) {
  std::unique_ptr<char, decltype(&std::free)> const t(json_dumps(j, JSON_SORT_KEYS | JSON_COMPACT), &std::free);
  return t ? t.get() : "";
}

// The saved entities as a start of `slice` would read them, in the nested form; the reason when refused.
std::string saved(fs::path const& file, std::string const& slice = "") {
  try {
    auto const state = Ledger::stateFileRead(file.string(), slice);
    // "no file" is told apart from a refusal and from an empty object, so a comparison with live()
    // cannot succeed by accident.
    return state ? compact(state->entities.get()) : "no file";
  } catch (Ledger::StateRefusal const& e) {
    return std::string("refused: ") + e.what();
  }
}

// What the saved entities should be: the entities at the kept paths, as the generic dump has them.
std::string live(EntityManager const& em, std::vector<std::string> const& kept) {
  Orb::JsonOwner out(json_object());
  for (std::string const& path : kept) {
    Orb::Ptr<Orb::Entity> const e = em.getEntity(path);
    // A path without an entity is left out, as the saved form does too. This lets a test list
    // paths that are mounted later or whose entity has gone.
    if (!e) continue;
    json_t* entity = Orb::dumpJson(*e);
    // json_object_set_new takes over the reference to the new value, so neither the string nor
    // `entity` is released here.
    json_object_set_new(entity, "_type", json_string(e->orbTypeName()));
    json_object_set_new(out.get(), path.c_str(), entity);
  }
  return compact(out.get());
}

struct StatePersistenceTest : ::testing::Test {
  // A member of the fixture, so the loop is there before SetUp runs and outlives the managers that
  // a test body makes.
  Orb::TestLoop testLoop;
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a buffer it can write to; `pattern` then
    // holds the real name.
    std::string pattern = (fs::temp_directory_path() / "ledger-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir = pattern;
    file = dir / "state.json";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A process start: a new database that reads the state file.
  EntityManager::Ptr start(std::string* refusal = nullptr, std::string const& slice = "") {
    EntityManager::Ptr em(new EntityManager);
    // The path and slice must be set before load, which reads that file.
    em->stateFileIs(file.string(), slice);
    Orb::String8 const why = em->load();
    if (refusal) *refusal = why.stringValue();
    return em;
  }

  // A start that takes the state file.
  EntityManager::Ptr acceptedStart() {
    // A value that start has to overwrite: were the reason never set, the check would fail instead
    // of passing on an empty default. EXPECT is used because ASSERT cannot return from a function
    // that gives back a value.
    std::string refusal = "unset";
    auto em = start(&refusal);
    EXPECT_EQ(refusal, "");
    return em;
  }

  void mount(EntityManager::Ptr const& em, std::vector<Mount> const& mounts) {
    auto group = em->getMountGroup(Ptr<Agent>(new Agent("agent")));
    for (Mount const& m : mounts) group->doMount(m);
    group->doClose(false, "", 0.0);
    // Lets the loop finish the mounting, so that callers can ask for the entities straight away.
    Orb::activityManager()->runUntilIdle();
  }

  // The box at "out/box" that `em` keeps once mounted there.
  Ptr<LedgerTest::Box> keptBox(EntityManager::Ptr const& em) {
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    return em->getEntity<LedgerTest::Box>("out/box");
  }

  fs::path dir;
  // Not fixed to "state.json": some tests point it elsewhere before their first start.
  fs::path file;
};

// Three of the four mounts are writable and must come back: a box with attributes and a port, a
// directory with an entity put into it, and a box that was never changed. The one mounted "r" must
// not, although it was changed too.
TEST_F(StatePersistenceTest, ARestartFindsTheWritableMountsWithTheirAttributes) {
  {
    auto em = start();
    mount(em, {{"out/box", "LedgerTest::Box", "w"},
               {"out/dir/", "Orb::Dir", "wi"},
               {"in/box", "LedgerTest::Box", "r"},
               {"cmd/status", "LedgerTest::Box", "wc"}});
    auto box = em->getEntity<LedgerTest::Box>("out/box");
    box->labelIs("published");
    box->countIs(7);
    box->portIs("p1")->upIs(true);
    em->getEntity<Orb::Dir>("out/dir")->entityIs<LedgerTest::Box>("slice1", "LedgerTest::Box")->labelIs("marker");
    em->getEntity<LedgerTest::Box>("in/box")->labelIs("not ours");
    // Saves at once instead of waiting for the timer. The end of the block then releases the
    // manager, which stands for the end of the process.
    em->stateFileFlush();
  }
  EXPECT_EQ(namesIn(dir), savedFiles(file));

  auto em = acceptedStart();
  auto box = em->getEntity<LedgerTest::Box>("out/box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->label(), "published");
  EXPECT_EQ(box->count(), 7u);
  ASSERT_TRUE(box->port("p1"));
  EXPECT_TRUE(box->port("p1")->up());
  EXPECT_TRUE(em->getEntity<LedgerTest::Box>("cmd/status"));
  auto inDir = em->getEntity<Orb::Dir>("out/dir");
  ASSERT_TRUE(inDir);
  auto marker = inDir->entityPtr<LedgerTest::Box>("slice1");
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->label(), "marker");
  EXPECT_FALSE(em->getEntity("in/box"));

  // The restarted agent mounts the same paths and finds the entities of the previous process.
  mount(em, {{"out/box", "LedgerTest::Box", "w"}});
  // Compares pointers: mounting must take up the loaded entity, not put a fresh one in its place.
  EXPECT_EQ(em->getEntity("out/box"), box);
}

TEST_F(StatePersistenceTest, LoadedEntitiesStayKeptBeforeAnyGroupMountsThem) {
  {
    auto em = start();
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    em->getEntity<LedgerTest::Box>("out/box")->labelIs("first");
    em->stateFileFlush();
  }
  {
    auto em = start();
    // This process mounts nothing, so only loadedPaths_ makes the change count. Without it flush
    // would see no kept root and return early, and the last start would still read "first".
    em->getEntity<LedgerTest::Box>("out/box")->labelIs("second");
    em->stateFileFlush();
  }
  EXPECT_EQ(start()->getEntity<LedgerTest::Box>("out/box")->label(), "second");
}

// Time moves only through advanceTo, so the checks fall at 1.0, 2.0 and so on, and half a second
// before a check nothing may have been written.
TEST_F(StatePersistenceTest, WritesAboutASecondAfterAChangeAndOnlyWhenTheSavedFormChanged) {
  auto em = start();
  mount(em, {{"out/box", "LedgerTest::Box", "w"}, {"in/box", "LedgerTest::Box", "r"}});
  auto* loop = Orb::activityManager();
  loop->advanceTo(0.5);
  EXPECT_FALSE(fs::exists(file));
  loop->advanceTo(1.0);
  ASSERT_TRUE(fs::exists(file));

  // With the state file gone, any later save shows as its return. The records file stays, so the
  // save at 6.0 can append to it and still give a readable state.
  fs::remove(file);
  em->getEntity<LedgerTest::Box>("in/box")->labelIs("not kept");  // a change, but not of a kept entity
  // Passes the checks at 2.0 to 5.0. in/box is noted as changed, but it lies in no kept entity, so
  // flush drops it and returns.
  loop->advanceTo(5.0);
  EXPECT_FALSE(fs::exists(file));

  em->getEntity<LedgerTest::Box>("out/box")->labelIs("kept");
  loop->advanceTo(5.5);
  EXPECT_FALSE(fs::exists(file));
  loop->advanceTo(6.0);
  EXPECT_NE(saved(file).find("\"kept\""), std::string::npos);
}

TEST_F(StatePersistenceTest, AFailedWriteIsLoggedAndRetried) {
  // The directory does not exist yet. For load that means no state file, which is no error; only
  // the save fails.
  file = dir / "missing" / "state.json";
  auto em = start();
  Orb::LogRecorder log;
  mount(em, {{"out/box", "LedgerTest::Box", "w"}});
  Orb::activityManager()->advanceTo(1.0);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_NOT_SAVED");
  EXPECT_NE(log.records()[0].text.stringValue().find("No such file or directory"), std::string::npos);

  fs::create_directory(dir / "missing");
  // Nothing has changed since the failure. The text left in pending_ is what makes the check at
  // 2.0 write again.
  Orb::activityManager()->advanceTo(2.0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(namesIn(dir / "missing"), savedFiles(file));
}

TEST_F(StatePersistenceTest, ABadStateFileIsRefusedWholeKeptAsideAndTheStartIsEmpty) {
  {
    auto em = start();
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    em->getEntity<LedgerTest::Box>("out/box")->labelIs("x");
    em->stateFileFlush();
  }
  // Half of a real state file stands for one that was cut short.
  std::string const good = fileText(file);
  struct Case {
    std::string text;
    // The start of the reason only: for broken JSON the parser's own words follow.
    char const* reason;
  };
  std::vector<Case> const cases = {
      {good.substr(0, good.size() / 2), "not JSON (line "},
      {"\x01\x02garbage", "not JSON (line 1"},
      {"", "not JSON"},
      {R"({"version": 3, "entities": {}})", "not a state file of version 1 or 2"},
      {R"([1, 2])", "not a state file of version 1 or 2"},
      {R"({"version": 1})", "no \"entities\" object"},
      {R"({"version": 1, "entities": {"a": 3}})", "\"a\" is no saved entity"},
      {R"({"version": 1, "entities": {"/": {"_type": "Orb::Dir"}}})", "\"/\" is no saved entity"},
      {R"({"version": 1, "entities": {"a": {"label": "x"}}})", "\"a\" has no type"},
      {R"({"version": 1, "entities": {"a": {"_type": "LedgerTest::Box"}, "b": {"_type": "No::Such"}}})",
       "\"b\" has the unknown type \"No::Such\""},
      {R"({"version": 1, "entities": {"a": {"_type": "LedgerTest::Box"}, "a/b/c": {"_type": "LedgerTest::Box"}}})",
       "\"a/b/c\" lies inside \"a\", a LedgerTest::Box, not a directory"},
      {R"({"version": 1, "entities": {"a/b": {"_type": "LedgerTest::Box"}, "a": {"_type": "LedgerTest::Box"}}})",
       "\"a/b\" lies inside \"a\", a LedgerTest::Box, not a directory"},
      {R"({"version": 1, "entities": {"a": {"_type": "LedgerTest::Box"}, "/a/": {"_type": "Orb::Dir"}}})",
       "\"/a/\" is saved twice"},
  };
  // The cases run in the same directory, so each refusal also has to replace the ".refused" file
  // of the case before it.
  for (Case const& c : cases) {
    fileTextIs(file, c.text);
    Orb::LogRecorder log;
    std::string refusal;
    auto em = start(&refusal);
    // rfind with position 0 can match only at the start, so 0 means that the refusal begins with
    // the expected text.
    EXPECT_EQ(refusal.rfind("State file " + file.string() + " refused: " + c.reason, 0), 0u) << refusal;
    // Matters most where one entity is good and another is not, as with "a" and the unknown type
    // of "b": the good one must not be placed either.
    EXPECT_EQ(em->root()->entries(), 0u) << c.reason;
    EXPECT_EQ(fileText(file.string() + ".refused"), c.text);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_REFUSED");
  }
}

TEST_F(StatePersistenceTest, AnEntityInsideASavedDirectoryIsPlacedInItWhateverTheOrder) {
  fileTextIs(file, R"({"version": 1, "entities": {"out/dir/box": {"_type": "LedgerTest::Box", "label": "in"},
                                                  "out/dir": {"_type": "Orb::Dir"}}})");
  // The manager is a temporary and is released at the end of this statement; the box lives on
  // through `box`.
  auto box = acceptedStart()->getEntity<LedgerTest::Box>("out/dir/box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->label(), "in");
}

TEST_F(StatePersistenceTest, APathThatIsNoRegularFileIsRefusedLeftInPlaceAndNeverWritten) {
  fs::path const fifo = dir / "fifo";
  // Opening a fifo for reading waits for a writer, so a start that simply opened the path would
  // hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "directory");
  fileTextIs(dir / "directory" / "inside", "kept");
  for (fs::path const& path : {dir / "directory", fifo}) {
    file = path;
    Orb::LogRecorder log;
    std::string refusal;
    auto em = start(&refusal);
    EXPECT_EQ(refusal, "State file " + path.string() + " refused: not a regular file");
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_REFUSED");
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    // The mount gives flush something to save, so the path stays untouched only because load has
    // set loaded_ back to false.
    em->stateFileFlush();
    EXPECT_EQ(fs::status(path).type(), path == fifo ? fs::file_type::fifo : fs::file_type::directory);
    EXPECT_FALSE(fs::exists(path.string() + ".refused"));
  }
  EXPECT_EQ(fileText(dir / "directory" / "inside"), "kept");
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"directory", "fifo"}));
}

TEST_F(StatePersistenceTest, TheFileIsNotReplacedBeforeItWasLoaded) {
  fileTextIs(file, "left by the previous process");
  EntityManager::Ptr em(new EntityManager);
  em->stateFileIs(file.string());
  mount(em, {{"out/box", "LedgerTest::Box", "w"}});
  // Three timed checks and then a direct flush, with a box to save each time; as load was never
  // called, flush returns at its first line.
  Orb::activityManager()->advanceTo(3.0);
  em->stateFileFlush();
  EXPECT_EQ(fileText(file), "left by the previous process");
}

// What a kill at each moment of a save leaves beside the state file: a start reads the last completed save, and
// removes the rest or overwrites it with the next save.
TEST_F(StatePersistenceTest, WhatAKillLeftIsRemovedOrNotRead) {
  // These are the writable mounts, which live() needs in order to build the expected text.
  std::vector<std::string> const kept = {"out/box", "out/dir"};
  struct Case {
    char const* moment;
    // Leaves in `dir` what the kill left, given the names of the records file, its predecessor and its successor.
    std::function<void(std::string const& records, std::string const& old, std::string const& next)> leave;
  };
  auto append = [&](std::string const& records, std::string const& text) {
    // Text added behind the length that the state file gives for its records must not be read,
    // whether it is a torn line or a complete one.
    std::ofstream(dir / records, std::ios::app) << text;
  };
  std::vector<Case> const cases = {
      {"writing the state file",
       [&](auto&, auto&, auto&) { fileTextIs(file.string() + ".tmp.k1lled", "{\"version\": 2, \"da"); }},
      {"appending records", [&](auto& records, auto&, auto&) { append(records, "[12,{\"label\":\"cu"); }},
      {"after appending, before the state file named them",
       [&](auto& records, auto&, auto&) { append(records, "[12,{\"label\":\"unsaved\"},[]]\n"); }},
      {"writing a new records file",
       [&](auto&, auto&, auto& next) { fileTextIs(dir / (next + ".tmp.Ab12Cd"), "[1,{"); }},
      {"after a new records file, before the state file named it",
       [&](auto&, auto&, auto& next) { fileTextIs(dir / next, "[1,{},[]]\n"); }},
      {"after the state file named new records, before the old ones went",
       [&](auto&, auto& old, auto&) { fileTextIs(dir / old, "[1,{},[]]\n"); }},
  };
  for (Case const& c : cases) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::string completed;
    {
      auto em = start();
      mount(em, {{"out/box", "LedgerTest::Box", "w"}, {"out/dir/", "Orb::Dir", "wi"}});
      em->stateFileFlush();
    }
    {
      // The first save of a start writes all records anew, the second appends.
      auto em = start();
      mount(em, {{"out/box", "LedgerTest::Box", "w"}, {"out/dir/", "Orb::Dir", "wi"}});
      auto const box = em->getEntity<LedgerTest::Box>("out/box");
      box->labelIs("whole");
      em->stateFileFlush();
      box->labelIs("appended");
      box->portIs("p1")->upIs(true);
      em->stateFileFlush();
      // Taken from the live entities rather than from the file, so a fault in saving cannot hide
      // in the expected value.
      completed = live(*em, kept);
    }
    std::set<std::string> const files = savedFiles(file);
    std::string const records = *files.begin();
    // The number at the end of the records file's name. If that is ".state.json.7", the case is
    // given ".state.json.6" as the predecessor and ".state.json.8" as the successor.
    int const generation = std::stoi(records.substr(std::strlen(".state.json.")));
    c.leave(records, ".state.json." + std::to_string(generation - 1), ".state.json." + std::to_string(generation + 1));

    auto em = acceptedStart();
    EXPECT_EQ(live(*em, kept), completed) << c.moment;
    EXPECT_EQ(saved(file), completed) << c.moment;
    em->getEntity<LedgerTest::Box>("out/box")->countIs(5);
    // The first save after a start writes everything anew, so it may meet the very name that the
    // kill left behind. Afterwards only the state file and its records may remain.
    em->stateFileFlush();
    EXPECT_EQ(namesIn(dir), savedFiles(file)) << c.moment;
    EXPECT_EQ(saved(file), live(*em, kept)) << c.moment;
  }
}

// Each save after the first appends the records of what changed and nothing else.
TEST_F(StatePersistenceTest, EveryKindOfChangeIsSavedByItsOwnRecords) {
  auto em = start();
  mount(em, {{"out/box", "LedgerTest::Box", "w"}, {"out/dir/", "Orb::Dir", "wi"}, {"in/box", "LedgerTest::Box", "r"}});
  std::vector<std::string> const kept = {"out/box", "out/dir", "later/box"};
  auto const outDir = em->getEntity<Orb::Dir>("out/dir");
  auto box = em->getEntity<LedgerTest::Box>("out/box");
  em->stateFileFlush();
  // Counts the lines of the records file now in use. The state stays far below the 64 KiB of
  // growth that brings on a new whole, so the saves append to one file and the difference of two
  // counts is the number of records added.
  auto records = [&] {
    std::string const text = fileText(dir / *savedFiles(file).begin());
    return std::count(text.begin(), text.end(), '\n');
  };
  struct Case {
    char const* what;
    std::function<void()> change;
    long lines;
  };
  // The cases build on each other, so their order matters: "p1" is added and then removed, and
  // "sub" is made, replaced and then moved.
  std::vector<Case> const cases = {
      {"an attribute", [&] { box->countIs(3); }, 1},
      {"an entry of a collection", [&] { box->portIs("p1")->upIs(true); }, 2},
      {"a single child", [&] { box->lidIs("lid"); }, 2},
      {"an entry removed", [&] { box->portDel("p1"); }, 1},
      {"a directory's new entry, with what it holds",
       [&] {
         // Four records: out/dir with its new entry, then sub, b and q.
         outDir->entityIs<Orb::Dir>("sub", "Orb::Dir")->entityIs<LedgerTest::Box>("b", "LedgerTest::Box")->portIs("q");
       },
       4},
      {"an entry replaced by another of its name",
       [&] { outDir->entityPtrIs("sub", Ptr<LedgerTest::Box>(new LedgerTest::Box("sub"))); }, 2},
      {"an entity taken out, changed meanwhile, and put back under another name",
       [&] {
         // Two records: the directory, whose entries changed, and the box under its new name.
         auto const taken = Orb::ptrCast<LedgerTest::Box>(outDir->entityDel("sub"));
         taken->labelIs("moved");
         outDir->entityPtrIs("moved", taken);
       },
       2},
      {"an entry listed without an entity", [&] { outDir->entityPtrIs("listed", nullptr); }, 1},
      {"the entity of a kept path replaced",
       [&] {
         // A new root entity, so it is written whole: one record. The directory "out" around it is
         // not kept and gets none.
         box = Ptr<LedgerTest::Box>(new LedgerTest::Box("box"));
         box->labelIs("new");
         em->entityPtrIs("out/box", box);
       },
       1},
      {"a path kept later",
       [&] {
         // The path joins the kept ones only now, so its box has no record yet and is written
         // whole.
         mount(em, {{"later/box", "LedgerTest::Box", "w"}});
       },
       1},
      {"the entity of a kept path gone", [&] { em->getEntity<Orb::Dir>("later")->entityDel("box"); }, 0},
      {"only what is not kept", [&] { em->getEntity<LedgerTest::Box>("in/box")->labelIs("not kept"); }, 0},
  };
  for (Case const& c : cases) {
    long const before = records();
    c.change();
    em->stateFileFlush();
    EXPECT_EQ(records() - before, c.lines) << c.what;
    // For a path that has gone no record is added, yet the saved form must lose it: the state file
    // is replaced and names one root fewer.
    EXPECT_EQ(saved(file), live(*em, kept)) << c.what;
  }
  // Ends the process before another start reads its file.
  em = nullptr;
  EXPECT_EQ(live(*acceptedStart(), kept), saved(file));
}

TEST_F(StatePersistenceTest, RecordsThatOutgrowTheirWholeAreWrittenWholeAgain) {
  auto em = start();
  auto const box = keptBox(em);
  em->stateFileFlush();
  std::string const first = *savedFiles(file).begin();
  std::uintmax_t largest = 0;
  int saves = 0;
  // Runs until the first records file is gone, which happens once a whole write has replaced it.
  // Each save adds over 1,000 bytes and the limit is the first whole plus 65,536, so the 66th save
  // passes it at the latest; 1,000 only keeps a failing test from running on.
  for (; saves < 1000 && fs::exists(dir / first); ++saves) {
    // A kilobyte a save.
    box->labelIs(std::string(1000, static_cast<char>('a' + saves % 26)));
    em->stateFileFlush();
    largest = std::max(largest, fs::file_size(dir / *savedFiles(file).begin()));
  }
  EXPECT_LT(saves, 1000);
  // The first whole is well under 2,048 bytes, so that margin covers it on top of the allowed
  // growth.
  EXPECT_LE(largest, Ledger::StatePersistence::kMinGrowth + 2048);
  // The new whole holds the last label alone, not the history of the labels before it.
  EXPECT_LT(fs::file_size(dir / *savedFiles(file).begin()), 2048u);
  EXPECT_EQ(namesIn(dir), savedFiles(file));
  EXPECT_EQ(saved(file), live(*em, {"out/box"}));
}

// A state file as the former version wrote it (from before the slice was recorded) loads, and the first change
// writes it anew.
TEST_F(StatePersistenceTest, AStateFileOfTheFormerVersionLoads) {
  // Works on a copy, because the save below replaces the file.
  fs::copy_file(fs::path(GW_LEDGER_TESTDATA) / "state-version1.json", file);
  auto em = acceptedStart();
  auto const box = em->getEntity<LedgerTest::Box>("out/box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->label(), "published");
  EXPECT_EQ(box->count(), 7u);
  EXPECT_TRUE(box->port("p1")->up());
  // An attribute that is false must load as well as the one that is true.
  EXPECT_FALSE(box->port("p2")->up());
  EXPECT_EQ(em->getEntity<LedgerTest::Box>("out/dir/slice1")->label(), "marker");
  EXPECT_EQ(em->getEntity<LedgerTest::OtherBox>("out/dir/inner/other")->label(), "deep");

  box->countIs(8);
  em->stateFileFlush();
  EXPECT_EQ(namesIn(dir), savedFiles(file));
  // The file is now in the present form, and the entities that were not touched must have come
  // along with the changed box.
  EXPECT_EQ(saved(file), live(*em, {"out/box", "out/dir"}));
}

TEST_F(StatePersistenceTest, AStateFileWrittenForAnotherSliceIsRefused) {
  struct Case {
    char const* writer;
    char const* reader;
    bool loads;
  };
  std::vector<Case> const cases = {{"1", "1", true}, {"2", "1", false}, {"2", "", false}, {"", "1", false}};
  for (Case const& c : cases) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    {
      auto em = start(nullptr, c.writer);
      mount(em, {{"out/box", "LedgerTest::Box", "w"}});
      // The label tells whose state was loaded, so a box from the wrong file would be noticed.
      em->getEntity<LedgerTest::Box>("out/box")->labelIs("of slice " + std::string(c.writer));
      em->stateFileFlush();
    }
    Orb::LogRecorder log;
    std::string refusal;
    auto em = start(&refusal, c.reader);
    // After a refusal there is no box to ask for its label.
    std::string const box = c.loads ? em->getEntity<LedgerTest::Box>("out/box")->label().stringValue() : "";
    EXPECT_EQ(box, c.loads ? "of slice " + std::string(c.writer) : "") << c.writer << " read by " << c.reader;
    if (c.loads) continue;
    EXPECT_EQ(refusal, "State file " + file.string() + " refused: written for slice \"" + c.writer +
                           "\", not for slice \"" + c.reader + "\"");
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_REFUSED");
    EXPECT_EQ(em->root()->entries(), 0u);
    // Set aside with its records.
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"state.json.refused", ".state.json.refused"}));
  }
}

TEST_F(StatePersistenceTest, AFailedAppendIsLoggedAndTheNextSaveWritesAllAnew) {
  auto em = start();
  auto const box = keptBox(em);
  em->stateFileFlush();
  std::string const records = *savedFiles(file).begin();
  std::string const before = fileText(file);
  // Nothing can be appended to a directory.
  fs::remove(dir / records);
  // A directory under the records file's name makes the append fail, while a new records file
  // beside it can still be written.
  fs::create_directory(dir / records);
  Orb::LogRecorder log;
  box->labelIs("changed");
  em->stateFileFlush();
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_NOT_SAVED");
  // The state file must not be replaced when its records failed, so it goes on naming the last
  // completed save.
  EXPECT_EQ(fileText(file), before);

  // No new change comes before this: the lines left over from the failure set off the save, and
  // whole_ sends it to a records file of another name.
  em->stateFileFlush();
  EXPECT_NE(*savedFiles(file).begin(), records);
  EXPECT_EQ(saved(file), live(*em, {"out/box"}));
  EXPECT_EQ(log.records().size(), 1u);
}

// A count this process keeps in /proc/self/io ("syscr:" read calls, "wchar:" bytes written); 0 without one.
std::size_t ioCount(std::string const& name) {
  std::ifstream io("/proc/self/io");
  // The file is a list of names, each followed by its number, so the word after the matching name
  // is the value.
  for (std::string word; io >> word;)
    if (word == name) {
      std::size_t n = 0;
      io >> n;
      return n;
    }
  return 0;
}

// What a change costs follows the change, not the state: a port's change among 5,000 writes a few hundred bytes.
TEST_F(StatePersistenceTest, AChangeWritesWhatChangedNotTheWholeState) {
  if (ioCount("wchar:") == 0) GTEST_SKIP() << "no write counts in /proc/self/io";
  auto em = start();
  auto const box = keptBox(em);
  for (int p = 0; p < 5000; ++p) box->portIs("port-" + std::to_string(p));
  em->stateFileFlush();
  std::size_t const whole = fs::file_size(dir / *savedFiles(file).begin());
  // Makes sure the state is large enough that the bound of 1,000 bytes below could not be met by
  // writing all of it.
  ASSERT_GT(whole, 50000u);
  // The count covers all that the process writes, so nothing may print between the two readings.
  std::size_t const before = ioCount("wchar:");
  box->port("port-1234")->upIs(true);
  em->stateFileFlush();
  EXPECT_LT(ioCount("wchar:") - before, 1000u);
}

TEST_F(StatePersistenceTest, AStateFileIsReadInLargePiecesAndNoLargerThanTheBound) {
  if (ioCount("syscr:") == 0) GTEST_SKIP() << "no read counts in /proc/self/io";
  fileTextIs(file, R"({"version": 1, "entities": {"out/box": {"_type": "LedgerTest::Box", "label": ")" +
                       std::string(1 << 20, 'x') + "\"}}}");
  std::size_t const before = ioCount("syscr:");
  auto em = acceptedStart();
  // Fewer than 100 calls for a file of over 1,048,576 bytes means more than 10 KiB a call on
  // average. Reading /proc/self/io adds a few calls of its own.
  EXPECT_LT(ioCount("syscr:") - before, 100u);
  EXPECT_EQ(em->getEntity<LedgerTest::Box>("out/box")->label().stringValue().size(), std::size_t(1) << 20);
  em = nullptr;

  { std::ofstream(file) << "{"; }
  // One byte over the bound. Resizing fills the file with zero bytes without writing them one by
  // one; the reason must be the size, not the broken JSON.
  fs::resize_file(file, (std::uintmax_t(256) << 20) + 1);
  std::string refusal;
  em = start(&refusal);
  EXPECT_EQ(refusal, "State file " + file.string() + " refused: larger than 256 MiB");
  EXPECT_TRUE(fs::exists(file.string() + ".refused"));
}

TEST_F(StatePersistenceTest, NoStateFileIsAFirstStart) {
  std::string refusal = "unset";
  auto em = start(&refusal);
  // Proves that load returned an empty reason, since "unset" had to be overwritten.
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(em->root()->entries(), 0u);
  EXPECT_EQ(em->stateFile(), file.string());
}

}  // namespace
