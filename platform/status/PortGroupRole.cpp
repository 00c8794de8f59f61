/*
 * Derives a role's kind from its dynamic type on each call, so no stored number can disagree.
 */
#include "platform/status/PortGroupRole.h"

#include "platform/status/GuestWatchStatus.h"

namespace GuestWatch {

Orb::U32 PortGroupRole::kind() const {
  if (dynamic_cast<VtepRole const*>(this)) return kVtepKind;
  if (dynamic_cast<LogicalSwitchRole const*>(this)) return kLogicalSwitchKind;
  return kStandardKind;
}

}  // namespace GuestWatch
