#include "platform/ledger/StatePersistence.h"

#include <jansson.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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

// Why a state file is not loaded.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string quoted(std::string const& text) { return "\"" + text + "\""; }

// Empty when there is no file.
Json readState(std::string const& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    if (errno == ENOENT) return nullptr;
    throw Refusal(std::string("cannot read: ") + std::strerror(errno));
  }
  json_error_t error;
  Json state(json_loadf(file.get(), 0, &error));
  if (!state)
    throw Refusal("not JSON (line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
                  ": " + error.text + ")");
  return state;
}

json_t const* entitiesOf(json_t const* state) {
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
  Orb::Ptr<Orb::Entity> entity = Orb::newEntity(json_string_value(type), names.back());
  if (!entity) throw Refusal(quoted(path) + " has the unknown type " + quoted(json_string_value(type)));
  try {
    entity->orbLoadAttributes(saved);
  } catch (std::exception const& e) {
    throw Refusal(quoted(path) + ": " + e.what());
  }
  return entity;
}

}  // namespace

class StatePersistence::Checker : public Orb::Clock::NotifieeConst {
 public:
  explicit Checker(StatePersistence& owner)
      : NotifieeConst(Orb::activityManager()->config()->clock()), owner_(owner) {
    timeMinIs(Orb::now() + kCheckInterval);
  }
  void onTime() override {
    owner_.flush();
    timeMinIs(Orb::now() + kCheckInterval);
  }

 private:
  StatePersistence& owner_;
};

StatePersistence::StatePersistence(EntityManager& manager, Orb::String8 path)
    : manager_(manager),
      path_(std::move(path)),
      checkedEpoch_(Orb::mutationEpoch() - 1),
      checker_(new Checker(*this)) {}

StatePersistence::~StatePersistence() = default;

std::set<std::string> StatePersistence::keptPaths() const {
  std::set<std::string> paths = loadedPaths_;
  for (auto const& group : manager_.mountGroups())
    for (Mount const& mount : group->mounts())
      if (mount.writable()) paths.insert(normalPath(mount.path.stringValue()).stringValue());
  paths.erase("");
  // An entity inside another kept one is saved with it.
  std::erase_if(paths, [&](std::string const& path) {
    for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1))
      if (paths.contains(path.substr(0, cut))) return true;
    return false;
  });
  return paths;
}

std::string StatePersistence::savedForm() const {
  Json entities(json_object());
  for (std::string const& path : keptPaths()) {
    Orb::Ptr<Orb::Entity> const entity = manager_.getEntity(path);
    if (!entity) continue;
    json_t* saved = Orb::dumpJson(*entity);
    json_object_set_new(saved, kTypeKey, json_string(entity->orbTypeName()));
    json_object_set_new(entities.get(), path.c_str(), saved);
  }
  Json state(json_object());
  json_object_set_new(state.get(), kVersionKey, json_integer(kVersion));
  json_object_set(state.get(), kEntitiesKey, entities.get());
  std::unique_ptr<char, decltype(&std::free)> text(json_dumps(state.get(), JSON_INDENT(1) | JSON_SORT_KEYS),
                                                   &std::free);
  return text ? std::string(text.get()) + "\n" : std::string();
}

Orb::String8 StatePersistence::load() {
  std::string const& path = path_.stringValue();
  std::vector<std::pair<std::string, Orb::Ptr<Orb::Entity>>> staged;
  loaded_ = true;
  try {
    Json const state = readState(path);
    if (!state) return Orb::String8();
    json_t const* entities = entitiesOf(state.get());
    char const* key;
    json_t* saved;
    json_object_foreach(const_cast<json_t*>(entities), key, saved) staged.emplace_back(key, entityFrom(key, saved));
  } catch (Refusal const& refusal) {
    std::string const keptAs = path + ".refused";
    std::rename(path.c_str(), keptAs.c_str());
    Orb::log(stateRefused, path_, Orb::String8(keptAs), Orb::String8(std::string(refusal.what())));
    return Orb::String8("State file " + path + " refused: " + refusal.what());
  }
  for (auto const& [entityPath, entity] : staged) {
    manager_.entityPtrIs(entityPath, entity);
    loadedPaths_.insert(normalPath(entityPath).stringValue());
  }
  fileText_ = savedForm();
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
      return;
    }
    fileText_ = text;
  }
  checkedEpoch_ = epoch;
}

}  // namespace Ledger
