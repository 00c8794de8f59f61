// Replacing a file whole, through a temporary that nobody can plant in advance.
#include "platform/ledger/AtomicFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty text.
std::string fileText(fs::path const& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test works in a fresh directory of its own, so the entries can be counted and compared
// exactly.
struct AtomicFileTest : ::testing::Test {
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic-file-XXXXXX").string();
    // mkdtemp fills in the X characters in place, which is why the pattern is a modifiable string.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(AtomicFileTest, ALinkPlantedWhereTheTemporaryWouldBeIsNotFollowed) {
  fs::path const victim = dir / "victim";
  std::ofstream(victim) << "precious";
  fs::path const file = dir / "state.json";
  // The link takes the fixed name "state.json.tmp". Real temporaries carry a dot and six more
  // characters, so the link is neither opened nor removed, as the last check confirms.
  fs::create_symlink(victim, file.string() + ".tmp");

  Ledger::fileWriteAtomically(file.string(), "new");
  EXPECT_EQ(fileText(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(fileText(file), "new");
  EXPECT_TRUE(fs::is_symlink(file.string() + ".tmp"));
}

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNoTemporary) {
  fs::path const file = dir / "state.json";
  std::ofstream(file) << "old";
  Ledger::fileWriteAtomically(file.string(), "new");
  EXPECT_EQ(fileText(file), "new");
  // mkostemp creates the temporary readable and writable by its owner only, and the rename brings
  // that mode along, whatever the old file allowed.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A temporary left behind would make this two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A kill between creating the temporary and renaming it leaves the temporary behind; the next writer's
// start removes it, and nothing else.
TEST_F(AtomicFileTest, TemporariesLeftByAKilledWriterAreRemovedAndNothingElse) {
  fs::path const file = dir / "state.json";
  std::ofstream(file) << "kept";
  // Both names have ".tmp." and exactly six characters after the file's name, 21 in all.
  for (char const* name : {"state.json.tmp.Ab12Cd", "state.json.tmp.zzzzzz"}) std::ofstream(dir / name) << "half";
  // Each of these misses one condition: "state.json.1.tmp.Ab12Cd" belongs to another file and
  // fails the prefix, "state.json.tmp.toolong1" has 23 characters and "state.json.tmp." only 15.
  std::set<std::string> others = {"state.json.1", "state.json.1.tmp.Ab12Cd", "state.json.tmp.toolong1",
                                  "state.json.tmp.", "other.tmp.Ab12Cd"};
  for (auto const& name : others) std::ofstream(dir / name) << "other";
  // The file itself must survive too, so it joins the expected names after the loop that would
  // have overwritten it.
  others.insert("state.json");

  Ledger::fileTemporariesDel(file.string());
  std::set<std::string> left;
  for (auto const& entry : fs::directory_iterator(dir)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, others);
  EXPECT_EQ(fileText(file), "kept");
}

}  // namespace
