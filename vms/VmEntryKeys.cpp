/*
 * Turns a MAC text into an entry key, or into none if it is empty or malformed, and leads a
 * port-channel member to the entry of its port-channel.
 */
#include "vms/VmEntryKeys.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

std::optional<Lan::EthAddr> vmEntryKey(Orb::String8 const& macText) {
  if (macText.empty()) return std::nullopt;
  Lan::EthAddr mac;
  if (mac.stringValueIs(macText)) return mac;
  GW_TRACE(8, "malformed mac address " << macText);
  return std::nullopt;
}

IntfStatus::Ptr targetIntf(Status const& status, IntfStatus::Ptr const& intf) {
  return intf->lagName().empty() ? intf : status.intfStatus(intf->lagName());
}

}  // namespace GuestWatch
