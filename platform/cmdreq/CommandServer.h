#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/orb/Alarm.h"
#include "platform/orb/Dir.h"
#include "platform/orb/Types.h"

namespace Agent {

// The CLI's end in guestwatchd: a Unix stream socket (mode 0660) served on the activity loop.
//
// Framing: a client connects, sends one command terminated by a newline (or by closing its sending
// side) and reads the answer until the daemon closes the connection. Answers the server gives itself
// (errors) begin with "% ". Answers are written as Sockets.h describes, so a slow client holds up
// nobody.
//
// "show guestwatch ..." commands become a request in the command directory of the agent their route
// names (CommandRoutes.h), carrying the connection; that agent's callback answers and the connection
// is closed as Sockets.h describes. "dump PATH" is answered with what the dump handler returns.
class CommandServer {
 public:
  using DumpHandler = std::function<std::string(std::string path)>;
  // Sees each command first: gives the answer, or nothing when it took the connection over.
  using CommandHandler = std::function<std::optional<std::string>(int fd, std::string const& command)>;

  // A connection that has not sent its command line within this time is answered and closed. The CLI's
  // times are real time, whatever pace the loop's clock keeps: its clients keep real time.
  static constexpr double kReadSeconds = 10.0;
  // Open CLI connections of the process, answers in progress and connections handed in included; a client
  // beyond them, or one that comes while more than kQueuedBytesBudget (Sockets.h) waits, gets a one-line
  // refusal.
  static constexpr std::size_t kMaxConnections = 32;
  // How long the server stops accepting when it cannot (out of descriptors and the like).
  static constexpr double kAcceptPauseSeconds = 1.0;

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
  void listenerWatchIs();
  void handleListen();
  void acceptPause();
  void handleConnection(int fd);
  void handleReadDeadline();
  void readAlarmIs();
  void handleCommand(int fd, std::string const& command);
  // Hands the command to the agent; false when no callback there took it.
  bool requestIs(int fd, Orb::Dir& dir, Orb::String8 const& commandType, std::string const& command);
  std::string dump(std::string path) const;
  // An answer of the server's own: the text, then the end of the connection.
  void answer(int fd, std::string_view text);
  // Stops reading `fd`, which is answered or closed next.
  void readingDel(int fd);
  void connectionDel(int fd);

  struct Reading {
    std::string received;
    double deadline;
  };

  std::string path_;
  int listenFd_ = -1;
  // Connections whose command is still being read.
  std::unordered_map<int, Reading> connections_;
  Orb::Alarm::Ptr readAlarm_;
  Orb::Alarm::Ptr acceptAlarm_;
  std::unordered_map<Orb::Name, Orb::Ptr<Orb::Dir>> commandDirs_;
  DumpHandler dumpHandler_;
  CommandHandler commandHandler_;
  Orb::U64 requestSeq_ = 0;
};

}  // namespace Agent
