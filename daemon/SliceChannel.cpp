#include "daemon/SliceChannel.h"

#include <unistd.h>

#include "daemon/ConnectionPassing.h"
#include "platform/orb/ActivityManager.h"

namespace Host {

SliceChannel::SliceChannel(int fd, Agent::CommandServer& server) : fd_(fd), server_(server) {
  Orb::activityManager()->fdWatchIs(fd_, [this] { handleReadable(); });
}

SliceChannel::~SliceChannel() {
  Orb::activityManager()->fdWatchDel(fd_);
  close(fd_);
}

void SliceChannel::lastWordsIs(std::string const& text) const { channelSend(fd_, text); }

void SliceChannel::handleReadable() {
  bool closed = false;
  while (auto m = channelReceive(fd_, closed)) {
    if (m->fd >= 0) server_.commandIs(m->fd, m->text);
  }
  if (closed) {
    Orb::activityManager()->fdWatchDel(fd_);
    Orb::activityManager()->stop();
  }
}

}  // namespace Host
