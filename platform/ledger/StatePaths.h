#pragma once

#include "platform/ledger/Cell.h"
#include "platform/orb/Types.h"

// Where the agent's entities live in the state database: the daemon writes them, the launcher watches
// the slices and the agent mounts them.
namespace StatePaths {

inline constexpr char kStatusSession[] = "guestwatch/status/session";
inline constexpr char kConfigSession[] = "guestwatch/config/session";
inline constexpr char kSliceEnable[] = "guestwatch/slice/enable";
inline constexpr char kSliceRunning[] = "guestwatch/slice/running";
inline constexpr char kCdpConfig[] = "l2discovery/cdp/config";
inline constexpr char kBridgingConfig[] = "bridging/config";
inline constexpr char kBridgingInputConfig[] = "bridging/input/config";
inline constexpr char kEthPhySlice[] = "interface/status/eth/phy/slice";
inline constexpr char kEthPhyAll[] = "interface/status/eth/phy/all";
inline constexpr char kEthLag[] = "interface/status/eth/lag";
inline constexpr char kDynAllowedVlan[] = "bridging/input/dynvlan/allowedvlan/";
inline constexpr char kDynVlan[] = "bridging/input/dynvlan/vlan/";
inline constexpr char kEventTrigger[] = "sys/event/trigger/guestwatchvm";

inline Orb::String8 netStatus() { return Cell::path("sys/net/status", 0); }

// The agent's CLI command-request directory and status, under its cell path and named by its session id.
inline Orb::String8 cliRequestDir(Orb::String8 const& cellPath, Orb::String8 const& sessionId) {
  return cellPath.stringValue() + "/agent/commandRequest/config/" + sessionId.stringValue();
}
inline Orb::String8 cliRequestStatus(Orb::String8 const& cellPath, Orb::String8 const& sessionId) {
  return cellPath.stringValue() + "/agent/commandRequest/status/" + sessionId.stringValue();
}

}  // namespace StatePaths
