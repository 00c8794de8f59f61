#pragma once

#include <functional>
#include <map>
#include <string>

namespace Host {

// How a slice's process is started: guestwatchd again, for that one slice.
struct SliceCommand {
  std::string executable;
  std::string configPath;
  std::string statePath;  // empty: none; slice S keeps its state in STATE.S
};

// The state file of one slice, beside the daemon's.
std::string sliceStatePath(std::string const& statePath, std::string const& slice);

// The slices' processes: each runs `guestwatchd --config FILE --slice S [--state STATE.S] --channel N`,
// where N is its end of a socket pair over which it receives CLI connections, answers pings and leaves
// its last words. The channels are read on the activity loop.
class SliceProcesses {
 public:
  // `alive(pid)`: the process answered a ping.
  SliceProcesses(SliceCommand command, std::function<void(int pid)> alive)
      : command_(std::move(command)), alive_(std::move(alive)) {}
  ~SliceProcesses();
  SliceProcesses(SliceProcesses const&) = delete;
  SliceProcesses& operator=(SliceProcesses const&) = delete;

  // The new process's id, or -1 with errno set.
  int start(std::string const& slice);
  // Hands a CLI connection with its command to the process; false when it cannot take it now.
  bool handOver(int pid, int fd, std::string const& command);
  // Asks the process whether its loop turns; the answer comes to `alive`.
  void ping(int pid);
  // After the process ended: what it left as its last words; its channel is closed.
  std::string ended(int pid);

 private:
  struct Channel {
    int fd = -1;  // our end
    std::string lastWords;
  };
  void receive(int pid, Channel& channel);

  SliceCommand command_;
  std::function<void(int pid)> alive_;
  std::map<int, Channel> channels_;  // by pid
};

}  // namespace Host
