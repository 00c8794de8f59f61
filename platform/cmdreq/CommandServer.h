#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/orb/Dir.h"
#include "platform/orb/Types.h"

namespace Agent {

// The CLI's end in guestwatchd: a Unix stream socket (mode 0660) served on the activity loop.
//
// Framing: a client connects, sends one command terminated by a newline (or by closing its sending
// side) and reads the answer until the daemon closes the connection. Answers the server gives itself
// (errors) begin with "% ".
//
// "show guestwatch ..." commands become a request in the command directory of the agent their route
// names (CommandRoutes.h), carrying the connection; that agent's callback answers and the connection
// is closed as Sockets.h describes. "dump PATH" is answered with what the dump handler returns.
class CommandServer {
 public:
  using DumpHandler = std::function<std::string(std::string path)>;
  // Sees each command first: gives the answer, or nothing when it took the connection over.
  using CommandHandler = std::function<std::optional<std::string>(int fd, std::string const& command)>;

  // Serves `path`, replacing a socket file that nobody serves; an empty path serves only connections
  // handed over with commandIs. Throws Orb::ErrnoException when it cannot, also when another process
  // serves `path` or another user owns it.
  explicit CommandServer(std::string path);
  ~CommandServer();
  CommandServer(CommandServer const&) = delete;
  CommandServer& operator=(CommandServer const&) = delete;

  std::string const& path() const { return path_; }

  void commandDirIs(Orb::Name const& agent, Orb::Ptr<Orb::Dir> const& dir);
  void commandDirDel(Orb::Name const& agent);
  void dumpHandlerIs(DumpHandler handler) { dumpHandler_ = std::move(handler); }
  void commandHandlerIs(CommandHandler handler) { commandHandler_ = std::move(handler); }
  // A connection accepted elsewhere, whose command has been read there.
  void commandIs(int fd, std::string const& command);

 private:
  void handleListen();
  void handleConnection(int fd);
  void handleCommand(int fd, std::string const& command);
  // Hands the command to the agent; false when no callback there took it.
  bool requestIs(int fd, Orb::Dir& dir, Orb::String8 const& commandType, std::string const& command);
  std::string dump(std::string path) const;
  // An answer of the server's own: the text, then the end of the connection.
  void answer(int fd, std::string_view text);
  void connectionDel(int fd);

  std::string path_;
  int listenFd_ = -1;
  // Connections whose command is still being read, with what has arrived.
  std::unordered_map<int, std::string> connections_;
  std::unordered_map<Orb::Name, Orb::Ptr<Orb::Dir>> commandDirs_;
  DumpHandler dumpHandler_;
  CommandHandler commandHandler_;
  Orb::U64 requestSeq_ = 0;
};

}  // namespace Agent
