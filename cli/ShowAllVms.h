#pragma once

#include "cli/JsonBuilder.h"
#include "platform/orb/Dir.h"
#include "platform/status/Status.h"

namespace GuestWatch {

// The text, or "--" for an empty one: the host, switch and uplink texts of the document.
Orb::String8 orDashes(Orb::String8 const& text);

// Adds "vms" to the interface's object: one object per VM entry of the snapshot's interface entry, keyed by
// its MAC. `status` is the published status (its vShield state), `sessionConfig` the session's
// configuration directory (its "viConfig").
void doShowAllVms(JsonBuilder& intfObject, Status::PtrConst const& status, IntfStatus::PtrConst const& intfStatus,
                  Orb::Ptr<Orb::Dir const> const& sessionConfig);

// The VXLAN members of a VM object whose port group is bound to a logical switch.
void doShowAllVmsVxlan(JsonBuilder& vmObject, IntfStatus::PtrConst const& intfStatus, VmEntry::PtrConst const& vmEntry);

}  // namespace GuestWatch
