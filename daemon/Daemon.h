#pragma once

#include <memory>
#include <optional>
#include <string>

#include "daemon/HostConfig.h"
#include "platform/agentfw/Launcher.h"
#include "platform/cmdreq/CommandServer.h"
#include "platform/ledger/EntityManager.h"

namespace Host {

struct DaemonOptions {
  std::string configPath;
  std::string socketPath;  // empty: no socket of its own, connections are handed over (commandServer)
  std::string statePath;   // empty: no state file
  std::string agentFactory = "GuestWatch";
  std::string slice;  // empty: every session of the configuration, else only this one's
};

// guestwatchd's platform for the agent of one slice (or, in tests, of every slice): the state database
// with the switch and session entities from the configuration, the agents' launcher and the CLI
// server, all on the activity loop.
class Daemon {
 public:
  // Throws ConfigError for a bad configuration file.
  explicit Daemon(DaemonOptions options);
  ~Daemon();

  // Reads the configuration again and applies what changed; a bad file keeps the running state and
  // gives the reason (empty when applied).
  std::string reload();

  Ledger::EntityManager::Ptr const& entityManager() const { return em_; }
  AgentBase::Launcher::Ptr const& launcher() const { return launcher_; }
  Agent::CommandServer& commandServer() const { return *server_; }
  // The state-database subtree at `path` as JSON (see dumpAt for paths below the directories), or with
  // "agents/S" the agent of slice S; secrets masked.
  std::string dump(std::string const& path) const;

 private:
  void apply(HostConfig config);

  DaemonOptions options_;
  Ledger::EntityManager::Ptr em_;
  std::unique_ptr<Agent::CommandServer> server_;
  AgentBase::Launcher::Ptr launcher_;
};

// The path of a slice's command-request directory, where the CLI hands it commands.
std::string commandRequestDirPath(std::string const& slice);

}  // namespace Host
