#pragma once

namespace Orb {

// GUESTWATCH_TIME_SCALE=N, a test aid: the loop's clock runs N times as fast as real time, so that a test
// goes through the periods on it (polls, queries, back-offs, a simulated timeline) N times sooner. Never for a
// switch in service: whatever keeps real time (a server, a CLI client) sees the periods N times as often.
inline constexpr char kTimeScaleVariable[] = "GUESTWATCH_TIME_SCALE";
inline constexpr double kMaxTimeScale = 100.0;

// Sets the loop's time scale from the environment and returns it (1 when unset or empty). A value that is
// not a number from 1 to kMaxTimeScale is refused with std::invalid_argument, naming the setting, the value
// and the range.
double timeScaleFromEnvironment();

}  // namespace Orb
