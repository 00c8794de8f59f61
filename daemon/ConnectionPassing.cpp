#include "daemon/ConnectionPassing.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Host {

namespace {

// A command is at most a short line (the CLI server refuses longer ones), last words are cut to this.
constexpr std::size_t kMaxMessage = 32 * 1024;

// Every message starts with its kind's byte, so that an empty text is not taken for the end of the channel.
bool send(int channel, ChannelKind kind, std::string const& text, int fd) {
  std::string const framed = static_cast<char>(kind) + text.substr(0, kMaxMessage - 1);
  iovec io{const_cast<char*>(framed.data()), framed.size()};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  ssize_t n;
  do n = sendmsg(channel, &msg, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n >= 0;
}

}  // namespace

bool channelPairIs(int (&ends)[2]) {
  return socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0;
}

bool channelSend(int channel, std::string const& text, int fd) { return send(channel, ChannelKind::text, text, fd); }

bool channelSend(int channel, ChannelKind kind) { return send(channel, kind, std::string(), -1); }

std::optional<ChannelMessage> channelReceive(int channel, bool& closed) {
  std::string buffer(kMaxMessage, '\0');
  iovec io{buffer.data(), buffer.size()};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n;
  do n = recvmsg(channel, &msg, MSG_CMSG_CLOEXEC);
  while (n < 0 && errno == EINTR);
  closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  if (n <= 0) return std::nullopt;
  ChannelMessage m;
  m.kind = static_cast<ChannelKind>(buffer[0]);
  m.text = buffer.substr(1, static_cast<std::size_t>(n) - 1);
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&m.fd, CMSG_DATA(c), sizeof(int));
  return m;
}

}  // namespace Host
