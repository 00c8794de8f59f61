/*
 * Turns vCenter's port records into counters by port key, passing over ports without statistics or
 * not asked for. The two helpers keep a missing counter apart from a zero one.
 */
#include "platform/vmwarevi/soap/DvPorts.h"

#include <algorithm>

namespace VmwareVI::Soap {

namespace {

constexpr Orb::U64 kNotAvailable = ~Orb::U64{0};

Orb::U64 count(std::int64_t v) { return v < 0 ? kNotAvailable : static_cast<Orb::U64>(v); }

// Checks before adding, because all ones would wrap round in the sum: with 7 added it would read
// 6.
Orb::U64 sum(std::int64_t unicast, std::int64_t multicast, std::int64_t broadcast) {
  if (unicast < 0 || multicast < 0 || broadcast < 0) return kNotAvailable;
  return count(unicast) + count(multicast) + count(broadcast);
}

}  // namespace

std::map<std::string, OrbDvPortStat> dvPortCounters(std::vector<DistributedVirtualPort> const& ports,
                                                    std::vector<std::string> const& asked) {
  std::map<std::string, OrbDvPortStat> out;
  for (auto const& port : ports) {
    if (!port.state || !port.state->stats) continue;
    if (std::find(asked.begin(), asked.end(), port.key) == asked.end()) continue;
    DvsPortStatistics const& s = *port.state->stats;
    // Out comes before in, and within each unicast, multicast, broadcast. A key that occurs twice
    // keeps its last record.
    out[port.key] =
        OrbDvPortStat{{count(s.packetsOutUnicast), count(s.packetsOutMulticast), count(s.packetsOutBroadcast)},
                      {count(s.packetsInUnicast), count(s.packetsInMulticast), count(s.packetsInBroadcast)},
                      sum(s.bytesOutUnicast, s.bytesOutMulticast, s.bytesOutBroadcast),
                      sum(s.bytesInUnicast, s.bytesInMulticast, s.bytesInBroadcast)};
  }
  return out;
}

}  // namespace VmwareVI::Soap
