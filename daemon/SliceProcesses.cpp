#include "daemon/SliceProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "daemon/ConnectionPassing.h"
#include "platform/orb/ActivityManager.h"

namespace Host {

std::string sliceStatePath(std::string const& statePath, std::string const& slice) {
  return statePath.empty() ? std::string() : statePath + "." + slice;
}

SliceProcesses::~SliceProcesses() {
  for (auto const& [pid, channel] : channels_) {
    Orb::activityManager()->fdWatchDel(channel.fd);
    close(channel.fd);
  }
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
    // The slice's process takes these from its own signal descriptor; blocked until then, one that comes
    // in its first moments waits for it instead of ending the process. The supervisor's others it does not
    // wait for.
    sigset_t kept;
    sigemptyset(&kept);
    for (int s : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&kept, s);
    sigprocmask(SIG_SETMASK, &kept, nullptr);
    fcntl(ends[1], F_SETFD, 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return -1;
  }
  Channel& channel = channels_[pid];
  channel.fd = ends[0];
  Orb::activityManager()->fdWatchIs(channel.fd, [this, pid, &channel] { receive(pid, channel); });
  return pid;
}

bool SliceProcesses::handOver(int pid, int fd, std::string const& command) {
  auto const it = channels_.find(pid);
  return it != channels_.end() && channelSend(it->second.fd, command, fd);
}

void SliceProcesses::ping(int pid) {
  // A process too far behind to take a ping is not answering either.
  if (auto const it = channels_.find(pid); it != channels_.end()) channelSend(it->second.fd, ChannelKind::ping);
}

void SliceProcesses::receive(int pid, Channel& channel) {
  bool closed = false;
  while (auto m = channelReceive(channel.fd, closed)) {
    if (m->fd >= 0) close(m->fd);
    if (m->kind == ChannelKind::alive) alive_(pid);
    if (m->kind == ChannelKind::text) channel.lastWords = m->text;
  }
  // The process has gone; it is reaped apart.
  if (closed) Orb::activityManager()->fdWatchDel(channel.fd);
}

std::string SliceProcesses::ended(int pid) {
  auto const it = channels_.find(pid);
  if (it == channels_.end()) return std::string();
  Channel& channel = it->second;
  receive(pid, channel);
  Orb::activityManager()->fdWatchDel(channel.fd);
  close(channel.fd);
  std::string words = std::move(channel.lastWords);
  channels_.erase(it);
  return words;
}

}  // namespace Host
