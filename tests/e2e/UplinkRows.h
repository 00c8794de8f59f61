#pragma once

// The host, uplink and switch fields of the example's cabled interfaces, as guestwatchd publishes them.

#include <jansson.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/DaemonProcess.h"
#include "tests/e2e/JsonFields.h"

namespace EndToEnd {

struct Uplink {
  char const* intf;
  char const* hostRef;
  char const* hostName;
  char const* switchName;
  char const* uplinkName;
  char const* lagName;
};

// Ethernet2 and Ethernet4 hear the switch by its name over CDP: only the host query's map ties them.
inline std::vector<Uplink> const kCabled = {
    {"Ethernet1", "host-1", "esx-01.lab", "vSwitch0", "vmnic0", ""},
    {"Ethernet2", "host-1", "esx-01.lab", "dvs-lab", "uplink1", ""},
    {"Ethernet3", "host-2", "esx-02.lab", "vSwitch0", "vmnic0", ""},
    {"Ethernet4", "host-2", "esx-02.lab", "dvs-lab", "uplink1", ""},
    {"Ethernet5", "host-3", "esx-03.lab", "dvs-lab", "uplink1", "Port-Channel10"},
    {"Ethernet6", "host-3", "esx-03.lab", "dvs-lab", "uplink2", "Port-Channel10"},
};

// The differences between the published interfaces and the expected rows; empty when all match.
inline std::string uplinkMismatch(DaemonProcess const& daemon, std::vector<Uplink> const& rows) {
  Json const s = parse(daemon.dump("guestwatch/status/session/1"));
  std::string diff;
  for (auto const& r : rows) {
    auto const check = [&](char const* name, char const* want) {
      std::string const got = textOf(field(s, {"intfStatus", r.intf, name}));
      if (got != want) diff += std::string(r.intf) + "." + name + "=" + got + "; ";
    };
    check("hostRef", r.hostRef);
    check("hostName", r.hostName);
    check("switchName", r.switchName);
    check("uplinkName", r.uplinkName);
    check("lagName", r.lagName);
    check("datacenter", *r.hostRef ? "DC-Lab" : "");
  }
  return diff;
}

}  // namespace EndToEnd
