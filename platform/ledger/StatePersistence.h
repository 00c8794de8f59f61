#pragma once

#include <set>
#include <string>

#include "platform/orb/Ptr.h"
#include "platform/orb/Types.h"

namespace Ledger {

class EntityManager;

// Keeps the entities under the writable mounts of an entity manager in a JSON state file, so that a
// restarted process finds what its previous process left. About once a second the activity loop checks
// whether any entity changed at all; when one did and the saved form differs from the file, the file is
// replaced atomically. The saved form, by normalised path:
//   {"version": 1, "entities": {"guestwatch/slice/running": {"_type": "Orb::Dir", ...}, ...}}
// where each entity is its generic JSON dump plus its registered type name. Nothing is written before
// load has run, so the file of the previous process is never replaced unread.
class StatePersistence {
 public:
  static constexpr double kCheckInterval = 1.0;
  static constexpr Orb::U32 kVersion = 1;

  StatePersistence(EntityManager& manager, Orb::String8 path);
  ~StatePersistence();
  StatePersistence(StatePersistence const&) = delete;
  StatePersistence& operator=(StatePersistence const&) = delete;

  Orb::String8 const& path() const { return path_; }

  // All or nothing: a file that cannot be read, is no JSON, is not of the saved form or does not load
  // changes nothing and the reason is returned (and logged); it is kept aside as PATH.refused. A path that
  // names no regular file (a directory, a device) is refused too but left in place, and never written.
  // No file is no error.
  Orb::String8 load();
  // Writes the file now when its content changed; a failure is logged and retried at the next check.
  void flush();

 private:
  class Checker;

  std::set<std::string> keptPaths() const;
  std::string savedForm() const;

  EntityManager& manager_;
  Orb::String8 path_;
  // Loaded paths stay kept although no group of this process has mounted them yet.
  std::set<std::string> loadedPaths_;
  bool loaded_ = false;
  Orb::U64 checkedEpoch_;
  std::string fileText_;
  Orb::Ptr<Checker> checker_;
};

}  // namespace Ledger
