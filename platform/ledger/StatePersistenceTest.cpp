// The state file: what a restarted process finds, written atomically and only when something changed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ledger/EntityManager.h"
#include "platform/ledger/LedgerTestModel.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/TestLoop.h"

namespace {

namespace fs = std::filesystem;
using Ledger::EntityManager;
using Ledger::Mount;
using Orb::Ptr;

// Inherits the empty doMountsComplete, as these tests look at the entities and not at the mount
// report.
struct Agent : Ledger::Mounter {
  using Mounter::Mounter;
};

// A file that cannot be opened reads as empty text.
std::string fileText(fs::path const& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content; the temporary stream closes at the end of the statement, so the text
// is in the file before the next step reads it.
void fileTextIs(fs::path const& p, std::string const& text) { std::ofstream(p) << text; }

// The names in a directory: no temporary may be left beside the state file.
std::set<std::string> namesIn(fs::path const& dir) {
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Each test gets a directory of its own. A test may point `file` elsewhere, but must do so before
// start, which hands the path to the database.
struct StatePersistenceTest : ::testing::Test {
  Orb::TestLoop testLoop;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // string and afterwards holds the directory's path.
    std::string pattern = (fs::temp_directory_path() / "ledger-test-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir = pattern;
    file = dir / "state.json";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A process start: a new database that reads the state file.
  EntityManager::Ptr start(std::string* refusal = nullptr) {
    EntityManager::Ptr em(new EntityManager);
    em->stateFileIs(file.string());
    Orb::String8 const why = em->load();
    if (refusal) *refusal = why.stringValue();
    return em;
  }

  // A start that takes the state file.
  EntityManager::Ptr acceptedStart() {
    // A start value that differs from the empty result proves that load's answer was really
    // stored.
    std::string refusal = "unset";
    auto em = start(&refusal);
    EXPECT_EQ(refusal, "");
    return em;
  }

  // Closes the group after its last mount and lets the loop run dry, so that the tests can fetch
  // the mounted entities right away.
  void mount(EntityManager::Ptr const& em, std::vector<Mount> const& mounts) {
    auto group = em->getMountGroup(Ptr<Agent>(new Agent("agent")));
    for (Mount const& m : mounts) group->doMount(m);
    group->doClose(false, "", 0.0);
    Orb::activityManager()->runUntilIdle();
  }

  fs::path dir;
  fs::path file;
};

// The inner block plays the first process and the second start its successor, which has only the
// file to go by. Everything is checked before the new process mounts anything.
TEST_F(StatePersistenceTest, ARestartFindsTheWritableMountsWithTheirAttributes) {
  {
    auto em = start();
    // The modes "w", "wi" and "wc" are expected back after the restart and "r" is not. The path
    // "out/dir/" is saved as "out/dir".
    mount(em, {{"out/box", "LedgerTest::Box", "w"},
               {"out/dir/", "Orb::Dir", "wi"},
               {"in/box", "LedgerTest::Box", "r"},
               {"cmd/status", "LedgerTest::Box", "wc"}});
    auto box = em->getEntity<LedgerTest::Box>("out/box");
    box->labelIs("published");
    box->countIs(7);
    box->portIs("p1")->upIs(true);
    // slice1 has no mount of its own; it reaches the file as part of the dump of the directory
    // that holds it.
    em->getEntity<Orb::Dir>("out/dir")->entityIs<LedgerTest::Box>("slice1", "LedgerTest::Box")->labelIs("marker");
    em->getEntity<LedgerTest::Box>("in/box")->labelIs("not ours");
    em->stateFileFlush();
  }
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"state.json"});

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
  // The entity of the read-only mount had a label set too, so its absence comes from the mode and
  // not from having nothing to save.
  EXPECT_FALSE(em->getEntity("in/box"));

  // The restarted agent mounts the same paths and finds the entities of the previous process.
  mount(em, {{"out/box", "LedgerTest::Box", "w"}});
  // Compares pointers: mounting must take over the loaded entity, not put a new one with equal
  // attributes in its place.
  EXPECT_EQ(em->getEntity("out/box"), box);
}

// The second process changes the entity without mounting it. If only mounts counted, its flush
// would write a file without "out/box", and the third start would find nothing.
TEST_F(StatePersistenceTest, LoadedEntitiesStayKeptBeforeAnyGroupMountsThem) {
  {
    auto em = start();
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    em->getEntity<LedgerTest::Box>("out/box")->labelIs("first");
    em->stateFileFlush();
  }
  {
    auto em = start();
    em->getEntity<LedgerTest::Box>("out/box")->labelIs("second");
    em->stateFileFlush();
  }
  EXPECT_EQ(start()->getEntity<LedgerTest::Box>("out/box")->label(), "second");
}

// The checks fall on whole seconds here, so each step looks once before a check and once at it.
TEST_F(StatePersistenceTest, WritesAboutASecondAfterAChangeAndOnlyWhenTheSavedFormChanged) {
  auto em = start();
  mount(em, {{"out/box", "LedgerTest::Box", "w"}, {"in/box", "LedgerTest::Box", "r"}});
  auto* loop = Orb::activityManager();
  loop->advanceTo(0.5);
  EXPECT_FALSE(fs::exists(file));
  loop->advanceTo(1.0);
  ASSERT_TRUE(fs::exists(file));

  // With the file gone, any write shows as its return. The flush compares with the text it
  // remembers, not with the disk, so the removal alone brings nothing back.
  fs::remove(file);
  em->getEntity<LedgerTest::Box>("in/box")->labelIs("not kept");  // a change, but not of a kept entity
  // Several checks pass. The first sees a new epoch but builds the same text, because "in/box" is
  // mounted only for reading.
  loop->advanceTo(5.0);
  EXPECT_FALSE(fs::exists(file));

  em->getEntity<LedgerTest::Box>("out/box")->labelIs("kept");
  // The check at 5.0 has already run, so the change has to wait for the one at 6.0.
  loop->advanceTo(5.5);
  EXPECT_FALSE(fs::exists(file));
  loop->advanceTo(6.0);
  EXPECT_NE(fileText(file).find("\"kept\""), std::string::npos);
}

// Without its parent directory the file is simply absent for load, which is no error, while
// writing it fails.
TEST_F(StatePersistenceTest, AFailedWriteIsLoggedAndRetried) {
  file = dir / "missing" / "state.json";
  auto em = start();
  Orb::LogRecorder log;
  mount(em, {{"out/box", "LedgerTest::Box", "w"}});
  Orb::activityManager()->advanceTo(1.0);
  // The start itself logged nothing; the single record comes from the check at 1.0.
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_NOT_SAVED");
  EXPECT_NE(log.records()[0].text.stringValue().find("No such file or directory"), std::string::npos);

  fs::create_directory(dir / "missing");
  // No entity is changed after the failure, so this write happens only because the failed flush
  // left the epoch unchecked.
  Orb::activityManager()->advanceTo(2.0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(namesIn(dir / "missing"), std::set<std::string>{"state.json"});
}

TEST_F(StatePersistenceTest, ABadStateFileIsRefusedWholeKeptAsideAndTheStartIsEmpty) {
  {
    auto em = start();
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    em->getEntity<LedgerTest::Box>("out/box")->labelIs("x");
    em->stateFileFlush();
  }
  // A really saved text, of which the first case keeps the first half, as a write cut short would.
  std::string const good = fileText(file);
  struct Case {
    std::string text;
    char const* reason;
  };
  // The reasons are matched as beginnings, so the parser's own wording need not be spelled out.
  // Several cases put a valid "a" beside a bad entry, to show that one bad entry refuses the whole
  // file. The two "lies inside" cases name the outer entity first and last, since the order in the
  // file must not matter.
  std::vector<Case> const cases = {
      {good.substr(0, good.size() / 2), "not JSON (line "},
      {"\x01\x02garbage", "not JSON (line 1"},
      {"", "not JSON"},
      {R"({"version": 2, "entities": {}})", "not a state file of version 1"},
      {R"([1, 2])", "not a state file of version 1"},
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
  for (Case const& c : cases) {
    fileTextIs(file, c.text);
    Orb::LogRecorder log;
    std::string refusal;
    auto em = start(&refusal);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(refusal.rfind("State file " + file.string() + " refused: " + c.reason, 0), 0u) << refusal;
    // Holds for the cases with a valid "a" as well: nothing is placed when anything is refused.
    EXPECT_EQ(em->root()->entries(), 0u) << c.reason;
    // The refused text is kept unchanged. Each round's rename replaces the .refused file of the
    // round before.
    EXPECT_EQ(fileText(file.string() + ".refused"), c.text);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].name, "LEDGER_STATE_REFUSED");
  }
}

// The file names the box before its directory. Placing follows the sorted map, where "out/dir"
// comes before "out/dir/box".
TEST_F(StatePersistenceTest, AnEntityInsideASavedDirectoryIsPlacedInItWhateverTheOrder) {
  fileTextIs(file, R"({"version": 1, "entities": {"out/dir/box": {"_type": "LedgerTest::Box", "label": "in"},
                                                  "out/dir": {"_type": "Orb::Dir"}}})");
  auto box = acceptedStart()->getEntity<LedgerTest::Box>("out/dir/box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->label(), "in");
}

// A directory can be opened for reading but not parsed, and a FIFO without a writer would block an
// ordinary open. Both must get the same refusal.
TEST_F(StatePersistenceTest, APathThatIsNoRegularFileIsRefusedLeftInPlaceAndNeverWritten) {
  fs::path const fifo = dir / "fifo";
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
    // Gives the flush something to save, so that the path stays untouched because of the refusal
    // and not for lack of content.
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    em->stateFileFlush();
    EXPECT_EQ(fs::status(path).type(), path == fifo ? fs::file_type::fifo : fs::file_type::directory);
    EXPECT_FALSE(fs::exists(path.string() + ".refused"));
  }
  EXPECT_EQ(fileText(dir / "directory" / "inside"), "kept");
  // Shows that neither a .refused name nor a temporary was made beside the two paths.
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"directory", "fifo"}));
}

TEST_F(StatePersistenceTest, TheFileIsNotReplacedBeforeItWasLoaded) {
  fileTextIs(file, "left by the previous process");
  EntityManager::Ptr em(new EntityManager);
  em->stateFileIs(file.string());
  mount(em, {{"out/box", "LedgerTest::Box", "w"}});
  Orb::activityManager()->advanceTo(3.0);
  em->stateFileFlush();
  EXPECT_EQ(fileText(file), "left by the previous process");
}

TEST_F(StatePersistenceTest, TheTemporaryOfAProcessKilledMidWriteIsRemovedAtTheStart) {
  {
    auto em = acceptedStart();
    mount(em, {{"out/box", "LedgerTest::Box", "w"}});
    // Lets the timed check write the file, with no explicit flush.
    Orb::activityManager()->advanceTo(1.0);
  }
  ASSERT_TRUE(fs::exists(file));
  std::string const saved = fileText(file);
  // Half a document under a temporary's name, next to a complete state file: the start must remove
  // the one and load the other.
  fileTextIs(file.string() + ".tmp.k1lled", "{\"version\": 1, \"enti");
  auto em = acceptedStart();
  EXPECT_EQ(namesIn(dir), std::set<std::string>{"state.json"});
  EXPECT_EQ(fileText(file), saved);
}

// No file and a refused file both give an empty database; only the returned reason tells them
// apart.
TEST_F(StatePersistenceTest, NoStateFileIsAFirstStart) {
  std::string refusal = "unset";
  auto em = start(&refusal);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(em->root()->entries(), 0u);
  EXPECT_EQ(em->stateFile(), file.string());
}

}  // namespace
