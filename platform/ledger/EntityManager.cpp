/*
 * Resolves slash-separated paths in a tree of directories and hands the saving of that tree to an
 * optional persistence object. Lookups and changes share one walk, `holder`, which stops at the
 * directory above the last name; the caller then acts on that last name itself. Reading never
 * creates anything, while writing fills in missing directories. The state file calls do nothing
 * until `stateFileIs` has been given a path.
 */
#include "platform/ledger/EntityManager.h"

#include "platform/ledger/Path.h"
#include "platform/ledger/StatePersistence.h"
#include "platform/orb/Exception.h"

namespace Ledger {

namespace {

// The directory that holds the last of `names`; the directories on the way are made when `make`, else a
// missing one gives empty. An entity on the way that is no directory gives empty, or throws when `make`.
Orb::Dir::Ptr holder(Orb::Dir::Ptr dir, std::vector<Orb::Name> const& names, bool make) {
  // Kept only for the exception text: the path up to the entity that blocks the way.
  std::string walked;
  // Stops before the last name: for "a/b/c" it visits a and b and returns b. An empty `dir` ends
  // the walk early.
  for (std::size_t i = 0; dir && i + 1 < names.size(); ++i) {
    Orb::Name const& name = names[i];
    walked += (walked.empty() ? "" : "/") + name.stringValue();
    Orb::Ptr<Orb::Entity> const entry = dir->entityPtr(name);
    if (!entry) {
      dir = make ? dir->entityIs<Orb::Dir>(name, "Orb::Dir") : nullptr;
      continue;
    }
    // The cast gives empty for an entity that is no directory, which ends a read-only walk
    // quietly.
    dir = Orb::ptrCast<Orb::Dir>(entry);
    if (!dir && make) throw Orb::TypeException("\"" + walked + "\" is a " + entry->orbTypeName() + ", not a directory");
  }
  return dir;
}

// Also guards the callers' `names.back()`, which needs at least one name.
void refuseRoot(std::vector<Orb::Name> const& names) {
  if (names.empty()) throw Orb::RangeException("The root of the state database cannot be replaced");
}

}  // namespace

EntityManager::EntityManager() : root_(new Orb::Dir("root")) {}

// Defined here, where StatePersistence is a complete type, as destroying the unique_ptr requires.
EntityManager::~EntityManager() = default;

Orb::Ptr<Orb::Entity> EntityManager::getEntity(Orb::String8 const& path) const {
  std::vector<Orb::Name> const names = pathNames(path.stringValue());
  if (names.empty()) return root_;
  Orb::Dir::Ptr const dir = holder(root_, names, false);
  return dir ? dir->entityPtr(names.back()) : nullptr;
}

Orb::Ptr<Orb::Entity> EntityManager::entityIs(Orb::String8 const& path, std::string const& typeName) {
  std::vector<Orb::Name> const names = pathNames(path.stringValue());
  refuseRoot(names);
  // Directories made on the way stay even when the type turns out to be unknown.
  Orb::Ptr<Orb::Entity> entity = holder(root_, names, true)->entityIs(names.back(), typeName);
  if (!entity) {
    std::string const where = normalPath(path.stringValue()).stringValue();
    throw Orb::TypeException("No entity type \"" + typeName + "\" for \"" + where + "\"");
  }
  return entity;
}

void EntityManager::entityPtrIs(Orb::String8 const& path, Orb::Ptr<Orb::Entity> const& entity) {
  std::vector<Orb::Name> const names = pathNames(path.stringValue());
  refuseRoot(names);
  holder(root_, names, true)->entityPtrIs(names.back(), entity);
}

MountGroup::Ptr EntityManager::getMountGroup(Mounter::Ptr const& mounter) {
  return MountGroup::Ptr(new MountGroup(Ptr(this), Orb::validPtr(mounter)));
}

void EntityManager::stateFileIs(Orb::String8 const& path, Orb::String8 const& slice) {
  // The old object is destroyed before its successor is built, so two never exist at once, and
  // none remains if the construction throws.
  persistence_.reset();
  if (!path.empty()) persistence_ = std::make_unique<StatePersistence>(*this, path, slice);
}

Orb::String8 EntityManager::stateFile() const { return persistence_ ? persistence_->path() : Orb::String8(); }

Orb::String8 EntityManager::load() { return persistence_ ? persistence_->load() : Orb::String8(); }

void EntityManager::stateFileFlush() {
  if (persistence_) persistence_->flush();
}

}  // namespace Ledger
