#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ledger/StateRecords.h"
#include "platform/orb/JsonOwner.h"

namespace Ledger {

// The state file on disk. Version 1, as earlier processes wrote it, holds the saved entities nested, each the
// generic dump with its type as "_type":
//   {"version": 1, "entities": {"guestwatch/slice/running": {"_type": "Orb::Dir", ...}, ...}}
// Version 2, written now, names the slice whose process wrote it, the records file beside it (StateRecords.h)
// with the length of it that was written completely, and the record of each saved path:
//   {"version": 2, "slice": "1", "data": ".state.json.1.3", "length": 8120,
//    "roots": {"guestwatch/slice/running": [ID, "Orb::Dir"], ...}}
// The state file is only ever replaced whole (AtomicFile.h). A records file ("." + the state file's name + "."
// + a generation) is written whole under a new name, then grows by appending; what lies past "length" (an
// append that a kill cut short) is not read.
struct SavedState {
  Orb::JsonOwner entities;  // {PATH: {"_type": TYPE, ...}, ...}
  std::string data;         // version 2: the records file and its length; empty for version 1
  std::uint64_t length = 0;
};

// The largest file read back.
inline constexpr std::size_t kMaxStateFileBytes = std::size_t(256) << 20;

// The state saved at `path` for the process of `slice` (a version 1 file names no slice); empty when there is
// no file. Changes nothing. Throws StateRefusal.
std::optional<SavedState> stateFileRead(std::string const& path, std::string const& slice);

// Sets the refused state file at `path` aside as PATH.refused, and the records file it names, if any, as
// "." + its name + ".refused"; returns the name it is kept as.
std::string stateFileSetAside(std::string const& path);

// Writes the state file of one process and its records file.
class StateFileWriter {
 public:
  StateFileWriter(std::string path, std::string slice);

  // What the state file read back names (SavedState).
  void committedIs(std::string const& data, std::uint64_t length);
  // The length of the records file that the state file names.
  std::uint64_t committed() const { return length_; }

  // A new records file of `lines`, then the state file naming it. Throws Orb::ErrnoException, the state file as
  // it was.
  void wholeIs(std::string const& lines, RecordRoots const& roots);
  // `lines` appended to the records file, then the state file naming them. Throws like wholeIs.
  void appendedIs(std::string const& lines, RecordRoots const& roots);
  // Removes the records files beside the state file that it does not name, and their temporaries.
  void leftoversDel() const;

 private:
  std::string dataPath(std::string const& data) const;
  void stateIs(std::string const& data, std::uint64_t length, RecordRoots const& roots) const;

  std::string path_;
  std::string slice_;
  std::string data_;
  std::uint64_t generation_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace Ledger
