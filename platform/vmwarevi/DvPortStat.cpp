/*
 * Writes a port's counters as text: packets {1, 2, 3} and {4, 5, 6} with bytes 7 and 8 give "out
 * 1/2/3 7 in 4/5/6 8".
 */
#include "platform/vmwarevi/DvPortStat.h"

namespace VmwareVI {

std::ostream& operator<<(std::ostream& os, OrbDvPortStat const& s) {
  os << "out " << s.packetsOut[0] << "/" << s.packetsOut[1] << "/" << s.packetsOut[2] << " " << s.bytesOut;
  return os << " in " << s.packetsIn[0] << "/" << s.packetsIn[1] << "/" << s.packetsIn[2] << " " << s.bytesIn;
}

}  // namespace VmwareVI
