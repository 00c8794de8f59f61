#include "daemon/SliceProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "daemon/ConnectionPassing.h"

namespace Host {

std::string sliceStatePath(std::string const& statePath, std::string const& slice) {
  return statePath.empty() ? std::string() : statePath + "." + slice;
}

SliceProcesses::~SliceProcesses() {
  for (auto const& [pid, channel] : channels_) close(channel);
}

int SliceProcesses::start(std::string const& slice) {
  int ends[2];
  if (!channelPairIs(ends)) return -1;
  std::vector<std::string> args{command_.executable,    "--config", command_.configPath, "--slice", slice, "--channel",
                                std::to_string(ends[1])};
  std::string const state = sliceStatePath(command_.statePath, slice);
  if (!state.empty()) args.insert(args.end(), {"--state", state});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t const pid = fork();
  if (pid == 0) {
    // The supervisor waits for its signals on a descriptor; the slice's process does so itself.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    fcntl(ends[1], F_SETFD, 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return -1;
  }
  channels_[pid] = ends[0];
  return pid;
}

bool SliceProcesses::handOver(int pid, int fd, std::string const& command) {
  auto const it = channels_.find(pid);
  return it != channels_.end() && channelSend(it->second, command, fd);
}

std::string SliceProcesses::ended(int pid) {
  auto const it = channels_.find(pid);
  if (it == channels_.end()) return std::string();
  std::string words;
  bool closed = false;
  while (auto m = channelReceive(it->second, closed)) {
    if (m->fd >= 0) close(m->fd);
    words = m->text;
  }
  close(it->second);
  channels_.erase(it);
  return words;
}

}  // namespace Host
