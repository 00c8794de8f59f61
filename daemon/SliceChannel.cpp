#include "daemon/SliceChannel.h"

#include <unistd.h>

#include "daemon/ConnectionPassing.h"
#include "platform/orb/ActivityManager.h"

namespace Host {

namespace {

// Commands taken per turn of the loop, so that the answers already queued go out between them.
constexpr int kCommandsPerTurn = 4;

}  // namespace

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
  for (int taken = 0; taken < kCommandsPerTurn; ++taken) {
    auto const m = channelReceive(fd_, closed);
    if (!m) break;
    // Answered here, on the loop: the answer says that the loop turns.
    if (m->kind == ChannelKind::ping) channelSend(fd_, ChannelKind::alive);
    if (m->fd >= 0) server_.commandIs(m->fd, m->text);
  }
  if (closed) {
    Orb::activityManager()->fdWatchDel(fd_);
    Orb::activityManager()->stop();
  }
}

}  // namespace Host
