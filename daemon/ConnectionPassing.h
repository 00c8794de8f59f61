#pragma once

#include <optional>
#include <string>

// Messages between the supervisor and a slice's process over their socket pair (SOCK_SEQPACKET): a text,
// optionally with a descriptor. The supervisor hands over CLI connections with their command this way,
// and a slice's process leaves its last words before it ends.
namespace Host {

struct ChannelMessage {
  std::string text;
  int fd = -1;  // the received descriptor (close-on-exec), or -1
};

// A connected pair of close-on-exec, non-blocking channel ends, or false with errno set.
bool channelPairIs(int (&ends)[2]);
// Sends `text`, with a duplicate of `fd` unless it is -1. False with errno set (EAGAIN: the peer is behind).
bool channelSend(int channel, std::string const& text, int fd = -1);
// The next message; empty when none is waiting, `closed` set when the peer has gone.
std::optional<ChannelMessage> channelReceive(int channel, bool& closed);

}  // namespace Host
