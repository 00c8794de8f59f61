#pragma once

#include <optional>
#include <string>

// Messages between the supervisor and a slice's process over their socket pair (SOCK_SEQPACKET): a text,
// optionally with a descriptor, or a ping and its answer. The supervisor hands over CLI connections with
// their command this way and asks, now and then, whether the process's loop still turns; a slice's
// process answers from its loop, and leaves its last words before it ends.
namespace Host {

enum class ChannelKind : char { text = '>', ping = '?', alive = '!' };

struct ChannelMessage {
  ChannelKind kind = ChannelKind::text;
  std::string text;
  int fd = -1;  // the received descriptor (close-on-exec), or -1
};

// A connected pair of close-on-exec, non-blocking channel ends, or false with errno set.
bool channelPairIs(int (&ends)[2]);
// Sends `text`, with a duplicate of `fd` unless it is -1. False with errno set (EAGAIN: the peer is behind).
bool channelSend(int channel, std::string const& text, int fd = -1);
// Sends a ping or its answer.
bool channelSend(int channel, ChannelKind kind);
// The next message; empty when none is waiting, `closed` set when the peer has gone.
std::optional<ChannelMessage> channelReceive(int channel, bool& closed);

}  // namespace Host
