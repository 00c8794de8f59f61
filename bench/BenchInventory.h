#pragma once

// Benchmarks: what several of them enter into a large inventory, and where their log messages go.

#include <cstdio>
#include <string>

#include "platform/vmwarevi/VmwareViInventory.h"

namespace BenchInventory {

// The event-log messages are formatted and written, to a buffered sink.
inline void quietLog() {
  if (!std::freopen("/dev/null", "w", stderr)) return;
  static char buffer[1 << 16];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
}

// The name of object number i, e.g. "host-7".
inline std::string key(char const* prefix, int i) { return prefix + std::to_string(i); }

// The MAC address of VM number i.
inline std::string mac(int i) {
  char text[18];
  std::snprintf(text, sizeof text, "00:50:56:%02x:%02x:%02x", (i >> 16) & 0xff, (i >> 8) & 0xff, i & 0xff);
  return text;
}

// The VM's vNIC "4000" on a distributed port of switch "dvs-1", with the MAC of VM number i.
inline VmwareVI::Vnic::Ptr addVnic(VmwareVI::Vm& vm, int i) {
  auto const vnic = vm.vnicIs("4000");
  vnic->macAddressIs(mac(i));
  vnic->portGroupIs("dvportgroup-1");
  vnic->portKeyIs("10");
  vnic->switchIdIs("dvs-1");
  return vnic;
}

}  // namespace BenchInventory
