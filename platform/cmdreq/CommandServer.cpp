#include "platform/cmdreq/CommandServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/cmdreq/CommandRoutes.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Printable.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("CommandServer");

namespace Agent {

namespace {

// A command is one short line; anything longer is not a client of ours.
constexpr std::size_t kMaxCommandLength = 16 * 1024;
constexpr std::string_view kDumpCommand = "dump";
constexpr std::string_view kTooMany = "% Too many CLI connections, try again later\n";
constexpr std::string_view kTooMuchWaiting = "% Too many CLI answers waiting for their clients, try again later\n";
constexpr std::string_view kReadTimedOut = "% No complete command line received in time\n";
// Connections taken per turn of the loop: clients that keep connecting (and being refused) must not keep the
// loop from reading the commands of those it holds, nor from its timers.
constexpr int kAcceptsPerTurn = 16;

[[noreturn]] void throwErrno(int err, std::string const& what) {
  throw Orb::ErrnoException(err, what + ": " + std::strerror(err));
}

std::string_view trimmed(std::string_view s) {
  auto const first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A socket file left behind by a daemon that has gone is replaced; a served one is not, nor one that
// another user put there (it could be waiting for the administrator's commands).
void removeStaleSocket(std::string const& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (st.st_uid != geteuid()) throwErrno(EPERM, "Another user owns " + path);
  if (!S_ISSOCK(st.st_mode)) return;
  int const fd = connectUnix(path);
  if (fd >= 0) {
    close(fd);
    throwErrno(EADDRINUSE, "Another process serves the CLI at " + path);
  }
  unlink(path.c_str());
}

// Why a new connection cannot be served now, if it cannot.
std::optional<std::string_view> refusal() {
  if (socketsOpen() >= CommandServer::kMaxConnections) return kTooMany;
  if (socketsQueued() >= kQueuedBytesBudget) return kTooMuchWaiting;
  return std::nullopt;
}

// A fresh connection takes one line at once. The client's command is read first: closing on unread data
// would make its read fail instead of showing the line.
void refuse(int fd, std::string_view line) {
  char sink[kMaxCommandLength];
  recv(fd, sink, sizeof(sink), MSG_DONTWAIT);
  sendAll(fd, line);
  close(fd);
}

}  // namespace

CommandServer::CommandServer(std::string path)
    : path_(std::move(path)),
      readAlarm_(new Orb::Alarm([this] { handleReadDeadline(); })),
      acceptAlarm_(new Orb::Alarm([this] { listenerWatchIs(); })) {
  if (path_.empty()) return;
  sockaddr_un address;
  if (!unixAddressIs(address, path_)) throwErrno(errno, "Bad CLI socket path " + path_);
  removeStaleSocket(path_);
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throwErrno(errno, "Failed to create the CLI socket");
  // Nobody can connect before listen, so the mode is set before anyone could.
  if (bind(listenFd_, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) < 0 ||
      chmod(path_.c_str(), 0660) < 0 || listen(listenFd_, SOMAXCONN) < 0) {
    int const err = errno;
    close(listenFd_);
    throwErrno(err, "Failed to serve the CLI at " + path_);
  }
  listenerWatchIs();
}

CommandServer::~CommandServer() {
  while (!connections_.empty()) connectionDel(connections_.begin()->first);
  if (listenFd_ < 0) return;
  Orb::activityManager()->fdWatchDel(listenFd_);
  close(listenFd_);
  unlink(path_.c_str());
}

void CommandServer::commandDirIs(Orb::Name const& agent, Orb::Ptr<Orb::Dir> const& dir) {
  if (dir)
    commandDirs_[agent] = dir;
  else
    commandDirDel(agent);
}

void CommandServer::commandDirDel(Orb::Name const& agent) { commandDirs_.erase(agent); }

void CommandServer::listenerWatchIs() {
  Orb::activityManager()->fdWatchIs(listenFd_, [this] { handleListen(); });
}

void CommandServer::handleListen() {
  for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
    int const fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) acceptPause();
      return;
    }
    if (auto const line = refusal()) {
      refuse(fd, *line);
      continue;
    }
    socketOpenIs(static_cast<Orb::U32>(fd));
    connections_[fd] = Reading{{}, Orb::now() + Orb::clockSeconds(kReadSeconds)};
    Orb::activityManager()->fdWatchIs(fd, [this, fd] { handleConnection(fd); });
    readAlarmIs();
  }
}

// The waiting client keeps the listener readable: watching it on would spin the loop.
void CommandServer::acceptPause() {
  GW_TRACE(3, "accept failed, pausing: " << std::strerror(errno));
  Orb::activityManager()->fdWatchDel(listenFd_);
  acceptAlarm_->timeMinIs(Orb::now() + Orb::clockSeconds(kAcceptPauseSeconds));
}

void CommandServer::handleConnection(int fd) {
  char buffer[4096];
  ssize_t const n = recv(fd, buffer, sizeof(buffer), 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  std::string& pending = connections_.at(fd).received;
  if (n <= 0) {
    // A client that closes its side ends its command; one that sends nothing is just gone.
    if (n < 0 || pending.empty()) {
      connectionDel(fd);
      return;
    }
  } else {
    pending.append(buffer, static_cast<std::size_t>(n));
    auto const newline = pending.find('\n');
    if (newline == std::string::npos && pending.size() <= kMaxCommandLength) return;
    if (newline != std::string::npos) pending.resize(newline);
  }
  std::string command = std::move(pending);
  readingDel(fd);
  if (command.size() > kMaxCommandLength) {
    answer(fd, "% Command too long\n");
    return;
  }
  if (command.ends_with('\r')) command.pop_back();
  handleCommand(fd, command);
}

void CommandServer::handleReadDeadline() {
  double const now = Orb::now();
  std::vector<int> late;
  for (auto const& [fd, reading] : connections_)
    if (reading.deadline <= now) late.push_back(fd);
  for (int const fd : late) {
    readingDel(fd);
    answer(fd, kReadTimedOut);
  }
}

void CommandServer::readAlarmIs() {
  double next = Orb::Clock::kNever;
  for (auto const& [fd, reading] : connections_) next = std::min(next, reading.deadline);
  readAlarm_->timeMinIs(next);
}

void CommandServer::commandIs(int fd, std::string const& command) {
  if (auto const line = refusal()) {
    refuse(fd, *line);
    return;
  }
  socketOpenIs(static_cast<Orb::U32>(fd));
  handleCommand(fd, command);
}

void CommandServer::handleCommand(int fd, std::string const& command) {
  GW_TRACE(5, "handleCommand socket: " << fd << " cmd: " << Orb::printable(command));
  if (commandHandler_) {
    if (auto const text = commandHandler_(fd, command)) answer(fd, *text);
    return;
  }
  if (commandStartsWith(command, kDumpCommand)) {
    answer(fd, dump(std::string(trimmed(std::string_view(command).substr(kDumpCommand.size())))));
    return;
  }
  auto const route = commandRoute(command);
  if (!route) {
    answer(fd, command.empty() ? "% Empty command\n" : unknownCommandAnswer(command));
    return;
  }
  auto const dir = commandDirs_.find(route->agent);
  if (dir == commandDirs_.end()) {
    answer(fd, "% The " + route->agent.stringValue() + " agent is not running\n");
    return;
  }
  if (!requestIs(fd, *dir->second, route->commandType, command))
    answer(fd, "% The " + route->agent.stringValue() + " agent cannot answer this command now\n");
}

bool CommandServer::requestIs(int fd, Orb::Dir& dir, Orb::String8 const& commandType, std::string const& command) {
  Orb::Name const name("request-" + std::to_string(++requestSeq_));
  Orb::Ptr<Orb::Entity> const request(new AgentCommandRequest(name, commandType, command, static_cast<Orb::U32>(fd)));
  // A state machine with a callback of this type takes the request while it is being written.
  dir.entityPtrIs(name, request);
  if (dir.entityPtr(name) != request) return true;
  dir.entityDel(name);
  return false;
}

std::string CommandServer::dump(std::string path) const {
  if (!dumpHandler_) return "% no dump handler\n";
  try {
    return dumpHandler_(std::move(path));
  } catch (std::exception const& e) {
    return std::string("% dump failed: ") + e.what() + "\n";
  }
}

void CommandServer::answer(int fd, std::string_view text) {
  auto const socket = static_cast<Orb::U32>(fd);
  writeAll(socket, text);
  closeSocket(socket);
}

void CommandServer::readingDel(int fd) {
  connections_.erase(fd);
  Orb::activityManager()->fdWatchDel(fd);
  readAlarmIs();
}

void CommandServer::connectionDel(int fd) {
  readingDel(fd);
  closeSocket(static_cast<Orb::U32>(fd));
}

}  // namespace Agent
