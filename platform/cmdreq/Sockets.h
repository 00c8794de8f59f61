#pragma once

#include <string_view>

#include "platform/orb/Types.h"

// CLI client connections. The framework registers every connection it hands to a command callback.
// After the callback returns, the framework closes the connection unless it is held: code that keeps
// a connection to answer later (a queued request that carries it) holds it and closes it with
// closeSocket when done. Each registered connection is closed exactly once. Thread-safe.
//
// A test that calls handleCommand directly on a socketpair() end registers that end first.

namespace Agent {

// Registers `fd` as an open CLI connection (a held one stays held).
void socketOpenIs(Orb::U32 fd);
// Keeps a registered connection open past its callback; false for a descriptor not registered.
bool holdSocket(Orb::U32 fd);
bool socketOpen(Orb::U32 fd);
bool socketHeld(Orb::U32 fd);
// After a callback: closes the connection unless it is held or no longer registered.
void releaseSocket(Orb::U32 fd);

// Writes the whole text, continuing after short writes, until done or failed. A peer that has gone
// gives false, never SIGPIPE. A connection that accepts nothing for a few seconds counts as failed,
// so a client that stops reading cannot stall the loop for long.
bool writeAll(Orb::U32 fd, std::string_view text);

// Closes a registered CLI connection and forgets it; a descriptor not registered (already closed) is
// left alone.
void closeSocket(Orb::U32 fd);

}  // namespace Agent
