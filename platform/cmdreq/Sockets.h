#pragma once

#include <cstddef>
#include <string_view>

#include "platform/orb/Types.h"

// CLI client connections. The framework registers every connection it hands to a command callback.
// After the callback returns, the framework closes the connection unless it is held: code that keeps
// a connection to answer later (a queued request that carries it) holds it and closes it with
// closeSocket when done. Each registered connection is closed exactly once. Activity loop
// only.
//
// Answers never block the loop. writeAll sends what the connection takes at once and queues the rest,
// which the loop sends as the client reads; a connection closed with an answer still queued is closed
// once the answer is out. An answer whose client stops reading is given up (kAnswerSeconds).
//
// A test that calls handleCommand directly on a socketpair() end registers that end first.

namespace Agent {

// How long a connection's queued answers may wait for the client to take any of them. Then the queue is
// dropped, the client sees the end of the connection and later writes fail; the descriptor is closed at
// once when its owner is done with it, else when it is. A client that reads slowly gets the whole answer.
// Real time, as the client keeps it, whatever pace the loop's clock keeps.
inline constexpr double kAnswerSeconds = 30.0;
// The bytes all connections together may have waiting for their clients before new commands are refused
// (an answer under way is never cut: it queues on past this).
inline constexpr std::size_t kQueuedBytesBudget = 64 * 1024 * 1024;
// A connection that wrote at least this much gives the allocator's free memory back to the system when it
// is closed, so that a large answer leaves no peak behind.
inline constexpr std::size_t kLargeAnswerBytes = 1024 * 1024;

// Registers `fd` as an open CLI connection (a held one stays held) and makes its writes non-blocking.
void socketOpenIs(Orb::U32 fd);
// Keeps a registered connection open past its callback; false for a descriptor not registered.
bool holdSocket(Orb::U32 fd);
bool socketOpen(Orb::U32 fd);
bool socketHeld(Orb::U32 fd);
// After a callback: closes the connection unless it is held or no longer registered.
void releaseSocket(Orb::U32 fd);
// How many connections are registered.
std::size_t socketsOpen();

// Writes the text to the client after what was written before, sending what the connection takes now
// and queueing only the rest (a copy of what is not sent yet). False, with nothing queued, when the
// connection is not registered, is being closed, has been given up or its client has gone (never
// SIGPIPE).
bool writeAll(Orb::U32 fd, std::string_view text);
// How many bytes written to `fd` still wait for the client.
std::size_t socketQueued(Orb::U32 fd);
// How many bytes wait for their clients on all connections together.
std::size_t socketsQueued();

// Closes a registered CLI connection and forgets it, once its queued answer is out; a descriptor not
// registered (already closed) is left alone.
void closeSocket(Orb::U32 fd);

}  // namespace Agent
