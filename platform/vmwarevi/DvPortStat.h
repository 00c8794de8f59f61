#pragma once

#include <ostream>

#include "platform/orb/Types.h"

namespace VmwareVI {

// The counters of one distributed port, in the order vCenter reports them.
struct OrbDvPortStat {
  Orb::U64 packetsOut[3] = {};  // unicast, multicast, broadcast
  Orb::U64 packetsIn[3] = {};
  Orb::U64 bytesOut = 0;
  Orb::U64 bytesIn = 0;

  friend bool operator==(OrbDvPortStat const&, OrbDvPortStat const&) = default;
};

std::ostream& operator<<(std::ostream& os, OrbDvPortStat const& s);

}  // namespace VmwareVI
