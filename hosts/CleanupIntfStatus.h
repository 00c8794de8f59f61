#pragma once

#include "platform/status/Status.h"

namespace GuestWatch {

// Takes a port-channel member out of the VM entries under its port-channel's status entry; VM entries left
// with no member and segments left with no VM entry go. `intfStatus` is the member's entry, never null.
void cleanupIntfStatus(Status::Ptr const& status, IntfStatus::Ptr const& intfStatus);

}  // namespace GuestWatch
