#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ledger/MountGroup.h"
#include "platform/ledger/Mounter.h"
#include "platform/orb/Dir.h"

namespace Ledger {

class StatePersistence;

// The in-process state database: a tree of directories (Orb::Dir) from one root, its entities named by
// slash-separated paths (see pathNames: leading, trailing and doubled slashes do not count).
class EntityManager : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<EntityManager>;
  using PtrConst = Orb::Ptr<EntityManager const>;

  EntityManager();
  ~EntityManager() override;

  Orb::Dir::Ptr const& root() const { return root_; }

  // The entity at `path`, or empty; the empty path names the root.
  Orb::Ptr<Orb::Entity> getEntity(Orb::String8 const& path) const;
  // Empty as well for an entity of another type.
  template <class T>
  Orb::Ptr<T> getEntity(Orb::String8 const& path) const {
    return Orb::ptrCast<T>(getEntity(path));
  }

  // Makes sure an entity of the registered type `typeName` stands at `path`, creating the missing
  // directories on the way. An entity of that type already there stays; one of another type is replaced.
  // Throws Orb::TypeException for an unknown type or a path through an entity that is no directory,
  // Orb::RangeException for the root.
  Orb::Ptr<Orb::Entity> entityIs(Orb::String8 const& path, std::string const& typeName);
  template <class T>
  Orb::Ptr<T> entityIs(Orb::String8 const& path, std::string const& typeName) {
    return Orb::ptrCast<T>(entityIs(path, typeName));
  }
  // Puts `entity` at `path` in place of what stood there, creating the missing directories.
  void entityPtrIs(Orb::String8 const& path, Orb::Ptr<Orb::Entity> const& entity);

  // A new, open group of `mounter`'s mounts.
  MountGroup::Ptr getMountGroup(Mounter::Ptr const& mounter);
  // Every completed group, in the order of completion.
  std::vector<MountGroup::PtrConst> const& mountGroups() const { return mountGroups_; }

  // Keeps the entities under the writable mounts of every completed group in the file at `path` (see
  // StatePersistence), for the process of `slice`; an empty path stops keeping them.
  void stateFileIs(Orb::String8 const& path, Orb::String8 const& slice = Orb::String8());
  Orb::String8 stateFile() const;
  // Reads the state file back, before anything runs. Returns why a file was refused (the database then
  // starts empty of it), or empty: loaded, or no file yet.
  Orb::String8 load();
  // Writes the state file now when its content changed.
  void stateFileFlush();

 private:
  friend class MountGroup;
  void mountGroupCompleteIs(MountGroup::PtrConst const& group) { mountGroups_.push_back(group); }

  Orb::Dir::Ptr root_;
  std::vector<MountGroup::PtrConst> mountGroups_;
  std::unique_ptr<StatePersistence> persistence_;
};

}  // namespace Ledger
