#pragma once

// Exit statuses of guestwatchd. The launcher and the systemd unit start it again after any other status (a
// crash or an error), never after these: a restart would meet the same refusal.
namespace Host {

inline constexpr int kExitStopped = 0;
inline constexpr int kExitConfiguration = 2;  // bad arguments, or a configuration it cannot use
inline constexpr int kExitBusy = 3;           // another guestwatchd serves the socket or holds the state file

}  // namespace Host
