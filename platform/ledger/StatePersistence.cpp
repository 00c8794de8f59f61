/*
 * Saves kept entities as JSON text and rebuilds them at the next start. Loading goes from file to
 * parsed JSON to a staged map of finished entities, and only a complete map reaches the entity
 * manager. Flushing goes the other way: a changed mutation epoch leads to a new text, and a
 * changed text leads to a write. A timer drives the flush, which does nothing until load has run.
 */
#include "platform/ledger/StatePersistence.h"

#include <fcntl.h>
#include <jansson.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ledger/AtomicFile.h"
#include "platform/ledger/EntityManager.h"
#include "platform/ledger/Path.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Fd.h"
#include "platform/orb/Json.h"
#include "platform/orb/JsonOwner.h"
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
constexpr char const* kVersionKey = "version";
constexpr char const* kEntitiesKey = "entities";

using Json = Orb::JsonOwner;

// Why a state file is not loaded. What is no regular file stays where it is.
struct Refusal : std::runtime_error {
  // The flag decides two things in load: whether the file is renamed, and whether this process may
  // write to the path afterwards.
  explicit Refusal(std::string const& why, bool aside = true) : std::runtime_error(why), setAside(aside) {}
  bool setAside;
};

std::string quoted(std::string const& text) { return "\"" + text + "\""; }

// Empty when there is no file. Opening does not wait, so a FIFO is refused rather than waited on.
Json readState(std::string const& path) {
  Orb::Fd const file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return nullptr;
    throw Refusal(std::string("cannot read: ") + std::strerror(errno));
  }
  struct stat status;
  // The check is made on the open descriptor, so it concerns the very file that is parsed below.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) throw Refusal("not a regular file", false);
  json_error_t error;
  Json state(json_loadfd(file.get(), 0, &error));
  if (!state)
    throw Refusal("not JSON (line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
                  error.text + ")");
  return state;
}

json_t const* entitiesOf(json_t const* state) {
  // Looking up a key in something that is no object gives null, so a file holding [1, 2] is
  // refused here as having the wrong version.
  json_t const* version = json_object_get(state, kVersionKey);
  if (!json_is_integer(version) || json_integer_value(version) != StatePersistence::kVersion)
    throw Refusal("not a state file of version " + std::to_string(StatePersistence::kVersion));
  json_t const* entities = json_object_get(state, kEntitiesKey);
  if (!json_is_object(entities)) throw Refusal(std::string("no ") + quoted(kEntitiesKey) + " object");
  return entities;
}

// One saved entity, made and filled but not yet placed.
Orb::Ptr<Orb::Entity> entityFrom(std::string const& path, json_t const* saved) {
  std::vector<Orb::Name> const names = pathNames(path);
  if (names.empty() || !json_is_object(saved)) throw Refusal(quoted(path) + " is no saved entity");
  json_t const* type = json_object_get(saved, kTypeKey);
  if (!json_is_string(type)) throw Refusal(quoted(path) + " has no type");
  // The entity carries only the last name of its path: "out/dir/box" makes an entity named "box".
  // The directories before it matter only when it is placed.
  Orb::Ptr<Orb::Entity> entity = Orb::newEntity(json_string_value(type), names.back());
  if (!entity) throw Refusal(quoted(path) + " has the unknown type " + quoted(json_string_value(type)));
  try {
    entity->orbLoadAttributes(saved);
  } catch (std::exception const& e) {
    // Whatever the attribute loader throws becomes a Refusal, the one type load catches, with the
    // path put in front of the reason.
    throw Refusal(quoted(path) + ": " + e.what());
  }
  return entity;
}

// The paths that enclose `path`: "a" and "a/b" for "a/b/c".
std::vector<std::string> enclosingPaths(std::string const& path) {
  std::vector<std::string> out;
  // Each cut ends just before a slash, so a normalised path never encloses itself and "a" gives an
  // empty list.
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
    // Keys are compared after normalising: "a" and "/a/" both become "a", and the second emplace
    // fails.
    if (!out.emplace(normalPath(key).stringValue(), entityFrom(key, saved)).second)
      throw Refusal(quoted(key) + " is saved twice");
  }
  // This needs the complete map, because the file may name "a/b" before "a". An enclosing path
  // that is not saved at all is no reason to refuse.
  for (auto const& [path, entity] : out) {
    for (std::string const& outer : enclosingPaths(path)) {
      auto const it = out.find(outer);
      if (it != out.end() && !Orb::ptrCast<Orb::Dir>(it->second))
        throw Refusal(quoted(path) + " lies inside " + quoted(outer) + ", a " + it->second->orbTypeName() +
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
  // The timer is armed again after each flush, failed or not, which is what makes a failed write
  // come round again.
  void onTime() override {
    owner_.flush();
    timeMinIs(Orb::now() + kCheckInterval);
  }

 private:
  StatePersistence& owner_;
};

// Starting one below the current epoch makes the first flush after load compare texts even if
// nothing has changed since. At epoch 0 the unsigned value wraps and still differs.
StatePersistence::StatePersistence(EntityManager& manager, Orb::String8 path)
    : manager_(manager),
      path_(std::move(path)),
      checkedEpoch_(Orb::mutationEpoch() - 1),
      checker_(new Checker(*this)) {}

StatePersistence::~StatePersistence() = default;

// Joins the loaded paths with the writable mounts of the current groups, then reduces them to the
// outermost ones: "out/dir" and "out/dir/slice1" leave only "out/dir".
std::set<std::string> StatePersistence::keptPaths() const {
  std::set<std::string> paths = loadedPaths_;
  for (auto const& group : manager_.mountGroups())
    for (Mount const& mount : group->mounts())
      if (mount.writable()) paths.insert(normalPath(mount.path.stringValue()).stringValue());
  // The root has no name, and entityFrom would refuse the whole file over such an entry.
  paths.erase("");
  // An entity inside another kept one is saved with it.
  std::erase_if(paths, [&](std::string const& path) {
    // Erasing during the pass does no harm, as the outermost path stays: with "a", "a/b" and
    // "a/b/c", the second goes because of "a", and the third still finds "a".
    return std::ranges::any_of(enclosingPaths(path), [&](std::string const& outer) { return paths.contains(outer); });
  });
  return paths;
}

std::string StatePersistence::savedForm() const {
  Json entities(json_object());
  for (std::string const& path : keptPaths()) {
    Orb::Ptr<Orb::Entity> const entity = manager_.getEntity(path);
    // A kept path with no entity at present is left out of the file, but stays kept should one
    // appear there later.
    if (!entity) continue;
    json_t* saved = Orb::dumpJson(*entity);
    json_object_set_new(saved, kTypeKey, json_string(entity->orbTypeName()));
    // The _new form hands the reference to the object, so the dump must not be released here.
    json_object_set_new(entities.get(), path.c_str(), saved);
  }
  Json state(json_object());
  json_object_set_new(state.get(), kVersionKey, json_integer(kVersion));
  // The plain form takes a reference of its own, since the local owner still releases its one.
  json_object_set(state.get(), kEntitiesKey, entities.get());
  // Sorted keys give equal states equal text; flush relies on this when it compares strings.
  std::unique_ptr<char, decltype(&std::free)> text(json_dumps(state.get(), JSON_INDENT(1) | JSON_SORT_KEYS),
                                                   &std::free);
  return text ? std::string(text.get()) + "\n" : std::string();
}

Orb::String8 StatePersistence::load() {
  std::string const& path = path_.stringValue();
  Staged entities;
  // Set before reading, so that a first start without a file may write one.
  loaded_ = true;
  // A previous process killed mid-write left its temporary; nobody else writes here.
  fileTemporariesDel(path);
  try {
    Json const state = readState(path);
    // The remembered text stays empty here, so the next flush writes a file.
    if (!state) return Orb::String8();
    // Every check that can refuse the file runs in this line, before the manager is touched.
    entities = staged(entitiesOf(state.get()));
  } catch (Refusal const& refusal) {
    std::string const keptAs = refusal.setAside ? path + ".refused" : path;
    if (refusal.setAside) std::rename(path.c_str(), keptAs.c_str());
    // What stays in place is never replaced either.
    loaded_ = refusal.setAside;
    Orb::log(stateRefused, path_, Orb::String8(keptAs), Orb::String8(std::string(refusal.what())));
    return Orb::String8("State file " + path + " refused: " + refusal.what());
  }
  for (auto const& [entityPath, entity] : entities) {
    manager_.entityPtrIs(entityPath, entity);
    loadedPaths_.insert(entityPath);
  }
  // The remembered text is the saved form of what was loaded, not the bytes of the file, so a file
  // laid out differently is not rewritten until an entity changes.
  fileText_ = savedForm();
  // Taken after placing the entities, so that loading itself does not count as a change to check.
  checkedEpoch_ = Orb::mutationEpoch();
  return Orb::String8();
}

void StatePersistence::flush() {
  Orb::U64 const epoch = Orb::mutationEpoch();
  if (!loaded_ || epoch == checkedEpoch_) return;
  std::string const text = savedForm();
  if (text != fileText_) {
    try {
      fileWriteAtomically(path_.stringValue(), text);
    } catch (Orb::ErrnoException const& e) {
      Orb::log(stateNotSaved, path_, Orb::String8(std::string(e.what())));
      // Leaving checkedEpoch_ as it was makes the next check try again, even if no entity changes
      // in between.
      return;
    }
    fileText_ = text;
  }
  // Also reached when the texts are equal, so a change outside the kept entities costs one
  // comparison and not one each second.
  checkedEpoch_ = epoch;
}

}  // namespace Ledger
