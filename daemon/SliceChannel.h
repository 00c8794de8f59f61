#pragma once

#include <string>

#include "platform/cmdreq/CommandServer.h"

namespace Host {

// A slice's process's end of its channel to the supervisor: CLI connections arrive by it with their
// command, the supervisor's pings are answered by it, and the process's last words leave by it. When the
// supervisor has gone, the loop stops.
class SliceChannel {
 public:
  SliceChannel(int fd, Agent::CommandServer& server);
  ~SliceChannel();
  SliceChannel(SliceChannel const&) = delete;
  SliceChannel& operator=(SliceChannel const&) = delete;

  void lastWordsIs(std::string const& text) const;

 private:
  void handleReadable();

  int fd_;
  Agent::CommandServer& server_;
};

}  // namespace Host
