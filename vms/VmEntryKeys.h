#pragma once

#include <optional>

#include "platform/status/Status.h"
#include "platform/switch/Lan.h"

// Where a vNIC's VM entries hang, shared by placement and vMotion.
namespace GuestWatch {

// The entry key of a vNIC's MAC text. None for an empty text, and none (traced) for one that does not
// parse, which would otherwise share the all-zero key with every other bad text.
std::optional<Lan::EthAddr> vmEntryKey(Orb::String8 const& macText);

// The entry that holds the segments of `intf`: itself, or its port-channel's for a member; null for a
// member whose port-channel has no entry.
IntfStatus::Ptr targetIntf(Status const& status, IntfStatus::Ptr const& intf);

}  // namespace GuestWatch
