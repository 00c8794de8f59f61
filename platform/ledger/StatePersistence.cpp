/*
 * Saves a set of kept entities as text records and brings them back at the next start. load builds
 * the entities off to one side and places them in the manager only once the whole file has proved
 * usable. From then on a timer calls flush, which compares the kept entities and the noted changes
 * with what was last recorded, turns the difference into lines in pending_ and hands these to the
 * writer. recorded_, pending_, pendingWhole_ and whole_ carry the outcome of one flush to the
 * next, so that a failed write can be made up for later.
 */
#include "platform/ledger/StatePersistence.h"

#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ledger/AtomicFile.h"
#include "platform/ledger/EntityManager.h"
#include "platform/ledger/Path.h"
#include "platform/ledger/StateRecords.h"
#include "platform/ledger/StateRefusal.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Dir.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exception.h"
#include "platform/orb/TypeRegistry.h"

namespace Ledger {

namespace {

Orb::LogHandle stateRefused("LEDGER_STATE_REFUSED", Orb::LogSeverity::error,
                            "State file %s refused, starting without it (kept as %s): %s",
                            "The saved state of the previous process could not be read back; agents start as "
                            "on a first start.",
                            Orb::CallSupportIfPersists, 0.0, 0.0, 0);
Orb::LogHandle stateNotSaved("LEDGER_STATE_NOT_SAVED", Orb::LogSeverity::error, "State file %s not saved: %s",
                             "The state database could not write its state file; a restart would not find the "
                             "latest state. Writing is retried every second.",
                             Orb::CallSupportIfPersists, 60.0, 1.0, 1);

constexpr char const* kTypeKey = "_type";

// One saved entity, made and filled but not yet placed.
Orb::Ptr<Orb::Entity> entityFrom(std::string const& path, json_t const* saved) {
  std::vector<Orb::Name> const names = pathNames(path);
  // A path such as "/" has no names and is refused here, before names.back() is called on an empty
  // vector.
  if (names.empty() || !json_is_object(saved)) throw StateRefusal(quoted(path) + " is no saved entity");
  json_t const* type = json_object_get(saved, kTypeKey);
  if (!json_is_string(type)) throw StateRefusal(quoted(path) + " has no type");
  Orb::Ptr<Orb::Entity> entity = Orb::newEntity(json_string_value(type), names.back());
  if (!entity) throw StateRefusal(quoted(path) + " has the unknown type " + quoted(json_string_value(type)));
  try {
    entity->orbLoadAttributes(saved);
  } catch (std::exception const& e) {
    // load catches only StateRefusal, so whatever the attributes throw is turned into one, with
    // the path added.
    throw StateRefusal(quoted(path) + ": " + e.what());
  }
  return entity;
}

// The paths that enclose `path`: "a" and "a/b" for "a/b/c".
std::vector<std::string> enclosingPaths(std::string const& path) {
  // `path` itself is not in the result. A leading slash would give an empty first path, so callers
  // pass paths that went through normalPath.
  std::vector<std::string> out;
  for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1))
    out.push_back(path.substr(0, cut));
  return out;
}

// The saved entities by normalised path; an enclosing directory sorts before what it holds, so it is
// placed first.
using Staged = std::map<std::string, Orb::Ptr<Orb::Entity>>;

// Refuses what could not be placed: one path twice, or a path inside an entity that is no directory.
Staged staged(json_t const* entities) {
  Staged out;
  char const* key;
  json_t* saved;
  json_object_foreach(const_cast<json_t*>(entities), key, saved) {
    // The key is the normalised path, so "a" and "/a/" collide; the message quotes the path as the
    // file has it.
    if (!out.emplace(normalPath(key).stringValue(), entityFrom(key, saved)).second)
      throw StateRefusal(quoted(key) + " is saved twice");
  }
  // A second pass, because the file may list "a/b" before "a". For "a/b/c" it looks up "a" and
  // "a/b": one that is not saved is passed over, one that is saved must be a directory.
  for (auto const& [path, entity] : out) {
    for (std::string const& outer : enclosingPaths(path)) {
      auto const it = out.find(outer);
      if (it != out.end() && !Orb::ptrCast<Orb::Dir>(it->second))
        throw StateRefusal(quoted(path) + " lies inside " + quoted(outer) + ", a " + it->second->orbTypeName() +
                           ", not a directory");
    }
  }
  return out;
}

}  // namespace

class StatePersistence::Checker : public Orb::Clock::NotifieeConst {
 public:
  explicit Checker(StatePersistence& owner) : NotifieeConst(Orb::activityManager()->config()->clock()), owner_(owner) {
    timeMinIs(Orb::now() + kCheckInterval);
  }
  // Each check sets the time of the next, after flush has returned.
  void onTime() override {
    owner_.flush();
    timeMinIs(Orb::now() + kCheckInterval);
  }

 private:
  StatePersistence& owner_;
};

// checker_ is declared last, so it is built after everything flush uses and released before it.
StatePersistence::StatePersistence(EntityManager& manager, Orb::String8 path, Orb::String8 slice)
    : manager_(manager),
      path_(std::move(path)),
      slice_(slice.stringValue()),
      notes_(*manager.root()),
      writer_(path_.stringValue(), slice_),
      checker_(new Checker(*this)) {}

// Defined here because the header only declares Checker.
StatePersistence::~StatePersistence() = default;

std::set<std::string> StatePersistence::keptPaths() const {
  std::set<std::string> paths = loadedPaths_;
  for (auto const& group : manager_.mountGroups())
    for (Mount const& mount : group->mounts())
      if (mount.writable()) paths.insert(normalPath(mount.path.stringValue()).stringValue());
  // entityFrom refuses a path without names, so the empty path must not be saved.
  paths.erase("");
  // An entity inside another kept one is saved with it.
  std::erase_if(paths, [&](std::string const& path) {
    // Erasing while testing does no harm: of "a", "a/b" and "a/b/c", "a/b" goes first, but "a/b/c"
    // still finds "a", which nothing encloses.
    return std::ranges::any_of(enclosingPaths(path), [&](std::string const& outer) { return paths.contains(outer); });
  });
  return paths;
}

// A kept path without an entity is left out, so an entity that goes away shows as a difference
// from recorded_. The pointers own nothing.
StatePersistence::Roots StatePersistence::keptRoots() const {
  Roots roots;
  for (std::string const& path : keptPaths())
    if (Orb::Ptr<Orb::Entity> const entity = manager_.getEntity(path)) roots.emplace(path, entity.ptr());
  return roots;
}

namespace {

// Whether `e` is one of the kept entities or lies inside one.
bool keptAmong(Orb::Entity const* e, std::unordered_set<Orb::Entity const*> const& kept) {
  for (; e; e = e->parent())
    if (kept.contains(e)) return true;
  return false;
}

}  // namespace

std::string StatePersistence::changedLines(Roots const& roots, std::vector<Orb::Entity const*> const& changed) const {
  RecordLines lines;
  for (auto const& [path, entity] : roots) {
    auto const was = recorded_.find(path);
    // The pointers are compared, not the contents: another entity at the same path needs its full
    // records even if it looks alike.
    if (was == recorded_.end() || was->second != entity || entity->orbMoved()) lines.wholeIs(*entity);
  }
  for (Orb::Entity const* e : changed) lines.changedIs(*e);
  return lines.text();
}

std::string StatePersistence::wholeLines(Roots const& roots) {
  RecordLines lines;
  for (auto const& [path, entity] : roots) lines.wholeIs(*entity);
  return lines.text();
}

bool StatePersistence::outgrown() const {
  // A pending whole write starts a new records file, so what the present one holds does not count.
  // With a whole of 1,000 bytes the limit is 66,536, as 64 KiB of growth is allowed; with 100,000
  // it is 200,000, twice the whole.
  std::size_t const written = pendingWhole_ ? 0 : writer_.committed();
  return written + pending_.size() > std::max(2 * wholeLength_, wholeLength_ + kMinGrowth);
}

Orb::String8 StatePersistence::load() {
  std::string const& path = path_.stringValue();
  Staged entities;
  loaded_ = true;
  // A previous process killed mid-write left its temporary; nobody else writes here.
  fileTemporariesDel(path);
  try {
    if (std::optional<SavedState> const saved = stateFileRead(path, slice_)) {
      // staged throws before the manager or the writer has been touched, which makes a refusal
      // leave both as they were.
      entities = staged(saved->entities.get());
      writer_.committedIs(saved->data, saved->length);
    }
  } catch (StateRefusal const& refusal) {
    std::string const keptAs = refusal.setAside ? stateFileSetAside(path) : path;
    // What stays in place is never replaced either.
    loaded_ = refusal.setAside;
    Orb::log(stateRefused, path_, Orb::String8(keptAs), Orb::String8(std::string(refusal.what())));
    writer_.leftoversDel();
    return Orb::String8("State file " + path + " refused: " + refusal.what());
  }
  writer_.leftoversDel();
  for (auto const& [entityPath, entity] : entities) {
    manager_.entityPtrIs(entityPath, entity);
    loadedPaths_.insert(entityPath);
  }
  // The loaded state is what the file holds: written anew only once something changes.
  notes_.take();
  // Placing the entities made notes of its own; with those dropped and the roots recorded, the
  // next flush finds no difference and returns early.
  recorded_ = keptRoots();
  return Orb::String8();
}

void StatePersistence::flush() {
  if (!loaded_) return;
  Roots const roots = keptRoots();
  std::vector<Orb::Entity const*> changed = notes_.take();
  std::unordered_set<Orb::Entity const*> kept;
  for (auto const& [path, entity] : roots) kept.insert(entity);
  std::erase_if(changed, [&](Orb::Entity const* e) { return !keptAmong(e, kept); });
  // pending_ still holds text after a failed write, which lets the retry go ahead although nothing
  // new has changed.
  if (roots == recorded_ && changed.empty() && pending_.empty()) return;
  // Once a whole text is pending, later changes are added to it rather than building it again,
  // unless it has outgrown its limit.
  if ((whole_ && !pendingWhole_) || outgrown()) {
    pending_ = wholeLines(roots);
    pendingWhole_ = true;
    wholeLength_ = pending_.size();
  } else {
    pending_ += changedLines(roots, changed);
  }
  // Set before the write: the lines are in pending_ by now, and a failure keeps them there.
  recorded_ = roots;
  RecordRoots saved;
  for (auto const& [path, entity] : roots) saved.emplace(path, RecordRoot{recordId(*entity), entity->orbTypeName()});
  try {
    if (pendingWhole_)
      writer_.wholeIs(pending_, saved);
    else
      writer_.appendedIs(pending_, saved);
  } catch (Orb::ErrnoException const& e) {
    Orb::log(stateNotSaved, path_, Orb::String8(std::string(e.what())));
    // How much of a failed append reached the records file is unknown here, so the next flush
    // builds a whole text instead of appending again.
    whole_ = true;
    return;
  }
  // A whole write can be large: its text is given back.
  pending_ = std::string();
  pendingWhole_ = false;
  whole_ = false;
}

}  // namespace Ledger
