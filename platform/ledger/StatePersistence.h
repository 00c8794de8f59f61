#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "platform/ledger/StateFile.h"
#include "platform/orb/ChangeNotes.h"
#include "platform/orb/Ptr.h"
#include "platform/orb/Types.h"

namespace Ledger {

class EntityManager;

// Keeps the entities under the writable mounts of an entity manager in a state file (StateFile.h), so that a
// restarted process finds what its previous process left. About once a second the activity loop saves what
// changed: the records of the kept entities that changed (StateRecords.h) are appended, and the state file is
// replaced to name them. The first save after a start, and a save once the records have grown to twice what
// they were when last written whole, writes all of them anew. Nothing is written before load has run, so the
// file of the previous process is never replaced unread. One state file per process.
class StatePersistence {
 public:
  static constexpr double kCheckInterval = 1.0;
  // Appended records that outgrow a whole write by less than this do not make the next one whole.
  static constexpr std::size_t kMinGrowth = std::size_t(64) << 10;

  // `slice` names the process, in the file it writes and in the one it loads.
  StatePersistence(EntityManager& manager, Orb::String8 path, Orb::String8 slice);
  ~StatePersistence();
  StatePersistence(StatePersistence const&) = delete;
  StatePersistence& operator=(StatePersistence const&) = delete;

  Orb::String8 const& path() const { return path_; }

  // All or nothing: a file that cannot be read, is no JSON, is not of a saved form, was written for another
  // slice or does not load changes nothing and the reason is returned (and logged); it is kept aside as
  // PATH.refused, with its records (stateFileSetAside). A path that names no regular file (a directory, a device) is
  // refused too but left in place, and never written. No file is no error.
  Orb::String8 load();
  // Saves what changed now; a failure is logged, and the next save writes everything anew.
  void flush();

 private:
  class Checker;
  // The kept entities by normalised path.
  using Roots = std::map<std::string, Orb::Entity const*>;

  std::set<std::string> keptPaths() const;
  Roots keptRoots() const;
  // The records of the kept entities that changed, and of those now kept whole, since the records so far.
  std::string changedLines(Roots const& roots, std::vector<Orb::Entity const*> const& changed) const;
  // The records of all kept entities.
  static std::string wholeLines(Roots const& roots);
  bool outgrown() const;

  EntityManager& manager_;
  Orb::String8 path_;
  std::string slice_;
  Orb::ChangeNotes notes_;
  StateFileWriter writer_;
  // Loaded paths stay kept although no group of this process has mounted them yet.
  std::set<std::string> loadedPaths_;
  bool loaded_ = false;
  // The records not yet written; `pendingWhole_`: all of them, for a new records file.
  std::string pending_;
  bool pendingWhole_ = false;
  // The next save writes all records anew.
  bool whole_ = true;
  std::size_t wholeLength_ = 0;
  // The kept entities as the records so far have them.
  Roots recorded_;
  Orb::Ptr<Checker> checker_;
};

}  // namespace Ledger
