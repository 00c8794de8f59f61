#pragma once

// Helpers for the CLI framework's tests and for tests of command callbacks.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/cmdreq/AgentCommandCallback.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/cmdreq/UnixSocket.h"

namespace Agent::CliTest {

// A socket file at `path` that nobody serves (`listening`: served, but nobody answers); gives its
// descriptor, or -1.
inline int socketFileIs(std::string const& path, bool listening = false) {
  sockaddr_un address;
  if (!unixAddressIs(address, path)) return -1;
  int const fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) != 0 ||
      (listening && listen(fd, 4) != 0)) {
    close(fd);
    return -1;
  }
  if (!listening) close(fd);
  return fd;
}

// A connected pair: `local` is the registered CLI connection handed to callbacks, `peer` the client.
class SocketPair {
 public:
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      throw std::system_error(errno, std::system_category());
    local = static_cast<Orb::U32>(fds[0]);
    peer = fds[1];
    socketOpenIs(local);
  }
  ~SocketPair() {
    closeSocket(local);
    peerClose();
  }
  SocketPair(SocketPair const&) = delete;
  SocketPair& operator=(SocketPair const&) = delete;

  void peerClose() {
    if (peer >= 0) close(std::exchange(peer, -1));
  }
  // What the peer can read now, without waiting.
  std::string peerRead() const {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = recv(peer, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  // Whether the local end is closed: the peer reads end-of-file (after the data, which this drains).
  bool localClosed() const {
    peerRead();
    char c;
    return recv(peer, &c, 1, MSG_DONTWAIT) == 0;
  }

  Orb::U32 local;
  int peer;
};

// Whether `fd` is an open descriptor of this process.
inline bool descriptorValid(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A callback that records what it is given and then runs `action`.
class RecordingCallback : public AgentCommandCallback {
 public:
  using Action = std::function<void(Orb::U32 socket, std::string const& command)>;
  using Ptr = Orb::Ptr<RecordingCallback>;

  RecordingCallback(Orb::Name const& name, Orb::String8 const& commandType, Action action = nullptr)
      : AgentCommandCallback(name, commandType), action_(std::move(action)) {}

  void handleCommand(Orb::U32 socket, Orb::String8 command) override {
    calls.emplace_back(socket, command.stringValue());
    if (action_) action_(socket, command.stringValue());
  }

  std::vector<std::pair<Orb::U32, std::string>> calls;

 private:
  Action action_;
};

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "guestwatch-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::system_category());
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  std::string file(std::string const& name) const { return path + "/" + name; }

  std::string path;
};

}  // namespace Agent::CliTest
