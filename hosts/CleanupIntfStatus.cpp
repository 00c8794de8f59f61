/*
 * Finds the member's port-channel by name and walks its segments and their VM entries, removing
 * the member and then whatever that leaves empty.
 */
#include "hosts/CleanupIntfStatus.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void cleanupIntfStatus(Status::Ptr const& status, IntfStatus::Ptr const& intfStatus) {
  Orb::String8 const member = intfStatus->name();
  GW_TRACE(8, "cleanupIntfStatus (" << member << " )");
  auto const lag = status->intfStatus(intfStatus->lagName());
  // An empty or unknown port-channel name ends here with nothing changed.
  if (!lag) return;
  for (auto segment = lag->portGroupSegmentIterator(); segment; ++segment) {
    for (auto entry = segment->vmEntryIterator(); entry; ++entry) {
      entry->intfDel(member);
      if (entry->intfs() != 0) continue;
      GW_TRACE(8, "Delete stale entry: Vm " << entry->vmName() << " mac " << entry.key().stringValue());
      segment->vmEntryDel(entry);
    }
    // Checked for each segment, so one that was already empty goes too.
    if (segment->vmEntrys() != 0) continue;
    GW_TRACE(8, "Remove portgroup entry " << segment.key());
    lag->portGroupSegmentDel(segment);
  }
}

}  // namespace GuestWatch
