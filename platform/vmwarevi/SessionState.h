#pragma once

#include "platform/orb/Types.h"

namespace VmwareVI {

// The state of a vCenter or vShield session: 0 and 1 not connected, 2 connected. A plain number, since
// the agent reads and writes it as one.
using SessionState = Orb::U8;

// No session (not started, refused connection, lost connection).
inline constexpr SessionState kSessionDown = 0;
// The server answers, but there is no login (pending or refused); for vShield also "session started".
inline constexpr SessionState kSessionUp = 1;
// Logged in.
inline constexpr SessionState kSessionConnected = 2;

}  // namespace VmwareVI
