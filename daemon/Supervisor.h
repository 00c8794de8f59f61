#pragma once

#include <memory>
#include <optional>
#include <string>

#include "daemon/HostConfig.h"
#include "daemon/SliceProcesses.h"
#include "daemon/SliceSupervisor.h"
#include "daemon/StateLock.h"
#include "platform/cmdreq/CommandServer.h"

namespace Host {

struct SupervisorOptions {
  std::string configPath;
  std::string socketPath;  // empty: the default CLI socket
  std::string statePath;   // empty: no state files; else the slices with state are remembered here
  std::string executable;  // guestwatchd itself, started again for each slice
};

// guestwatchd as the operator starts it: one process per slice of the configuration (SliceSupervisor),
// and the one CLI socket. A command "slice S WORDS" goes to slice S's process, which answers on the
// connection itself; other commands go to the first enabled slice, except a bare "dump", which the
// supervisor answers with its slices and their processes.
class Supervisor : public SliceHost {
 public:
  // Throws ConfigError for a bad configuration file, BusyError when another guestwatchd serves the socket or
  // holds the state file, Orb::ErrnoException when the socket cannot be served otherwise.
  explicit Supervisor(SupervisorOptions options);
  ~Supervisor() override;

  // Reads the configuration again and passes it on; a bad file keeps the running state and gives the
  // reason (empty when applied).
  std::string reload();
  void processEnded(int pid, int waitStatus);
  void stop(int signal) { slices_.stop(signal); }
  bool processesLeft() const { return slices_.processesLeft(); }

  int start(std::string const& slice) override;
  void signal(int pid, int signal) override;
  void ping(int pid) override;
  void slicesWithStateIs(std::set<std::string> const& slices) override;
  void note(std::string const& line) override;

 private:
  void apply(HostConfig const& config);
  std::optional<std::string> command(int fd, std::string const& line);

  SupervisorOptions options_;
  Orb::Fd stateLock_;  // taken before anything reads or writes the state files
  SliceProcesses processes_;
  SliceSupervisor slices_;
  std::unique_ptr<Agent::CommandServer> server_;
  std::string defaultSlice_;
};

}  // namespace Host
