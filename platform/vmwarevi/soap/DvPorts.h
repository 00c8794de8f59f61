#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/vmwarevi/DvPortStat.h"
#include "platform/vmwarevi/soap/VimTypes.h"

namespace VmwareVI::Soap {

// The counters of the ports asked for, by key, from vCenter's ports: a port without statistics and one not
// asked for (a server may ignore the criteria) give none. A counter vCenter has not (negative) reads all
// ones, and so does a byte sum with such a class.
std::map<std::string, OrbDvPortStat> dvPortCounters(std::vector<DistributedVirtualPort> const& ports,
                                                    std::vector<std::string> const& asked);

}  // namespace VmwareVI::Soap
