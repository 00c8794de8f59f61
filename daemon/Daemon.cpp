#include "daemon/Daemon.h"

#include <cstdlib>

#include "daemon/ConfigReload.h"
#include "daemon/DumpPath.h"
#include "daemon/SwitchBuilder.h"
#include "platform/ledger/Cell.h"
#include "platform/ledger/Path.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Json.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("Daemon");

namespace Host {

std::string commandRequestDirPath(std::string const& slice) {
  return Cell::cellPath(0).stringValue() + "/agent/commandRequest/config/guestwatch-" + slice;
}

Daemon::Daemon(DaemonOptions options) : options_(std::move(options)), em_(new Ledger::EntityManager) {
  HostConfig const config = readHostConfig(options_.configPath);
  if (!options_.statePath.empty()) {
    em_->stateFileIs(options_.statePath, options_.slice);
    std::string const refused = em_->load().stringValue();
    if (!refused.empty()) GW_TRACE(0, refused);
    Ledger::EntityManager::Ptr em = em_;
    Orb::exitFlushHookIs([em] { em->stateFileFlush(); });
  }
  server_ = std::make_unique<Agent::CommandServer>(options_.socketPath);
  server_->dumpHandlerIs([this](std::string path) { return dump(path); });
  apply(config);
  launcher_ = AgentBase::Launcher::launcherNew(em_, Orb::Name(options_.agentFactory));
}

Daemon::~Daemon() {
  if (!options_.statePath.empty()) {
    em_->stateFileFlush();
    Orb::exitFlushHookIs(nullptr);
  }
}

std::string Daemon::reload() {
  return configReloaded(options_.configPath, [this](HostConfig config) { apply(std::move(config)); });
}

void Daemon::apply(HostConfig config) {
  // With slice "2" and sessions "1" and "2", only "2" is left, so it is also the front one below.
  if (!options_.slice.empty())
    std::erase_if(config.sessions, [&](SessionConfig const& s) { return s.slice != options_.slice; });
  switchEntitiesIs(*em_, config.switchConfig);
  sessionEntitiesIs(*em_, config.sessions);
  // The CLI talks to the first session's agent; its command directory exists before the agent mounts it.
  if (config.sessions.empty()) {
    server_->commandDirDel("GuestWatch");
    return;
  }
  auto dir = em_->entityIs<Orb::Dir>(commandRequestDirPath(config.sessions.front().slice), "Orb::Dir");
  server_->commandDirIs("GuestWatch", dir);
}

std::string Daemon::dump(std::string const& path) const {
  // "agents/S": the agent of slice S with what it holds in memory (its inventory among it).
  constexpr std::string_view kAgents = "agents/";
  auto entity =
      path.starts_with(kAgents) ? launcher_->agent(Orb::Name(path.substr(kAgents.size()))) : em_->getEntity(path);
  if (entity) return Orb::dumpJsonText(*entity) + "\n";
  // Below the directories: an entity's children, attributes and collections' entries.
  Orb::JsonOwner const below = dumpAt(*em_->root(), Ledger::pathNames(path));
  char* const text = below ? json_dumps(below.get(), JSON_INDENT(2) | JSON_SORT_KEYS | JSON_ENCODE_ANY) : nullptr;
  if (!text) return "% nothing at \"" + Orb::printable(path) + "\"\n";
  std::string answer = std::string(text) + "\n";
  std::free(text);
  return answer;
}

}  // namespace Host
