#pragma once

// Tests: an inventory and a status for the vNIC counters commands.

#include "platform/status/Status.h"
#include "platform/switch/Lan.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch::CountersTest {

inline constexpr char kMac1[] = "00:50:56:aa:01:01";
inline constexpr char kMac2[] = "00:50:56:aa:01:02";

inline void vnicIs(VmwareVI::Vm& vm, char const* key, char const* mac, char const* port, char const* label) {
  auto const nic = vm.vnicIs(key);
  nic->macAddressIs(mac);
  nic->portKeyIs(port);
  nic->switchIdIs("uuid-1");
  nic->labelIs(label);
}

inline void intfIs(Status& status, char const* name, char const* lag) {
  auto const intf = status.intfStatusIs(name);
  intf->lagNameIs(lag);
  intf->hostRefIs("host-1");
  intf->hostNameIs("esx-01");
  intf->switchNameIs("dvs-lab");
  intf->uplinkNameIs("uplink1");
  intf->switchIdIs("uuid-1");
}

inline void entriesIs(IntfStatus& intf, char const* seenOn) {
  auto const segment = intf.portGroupSegmentIs("dvportgroup-1", PortGroup::PtrConst());
  for (auto const* mac : {kMac1, kMac2}) {
    auto const entry = segment->vmEntryIs(*Lan::EthAddr::parse(mac), "web-01");
    entry->vmRefIs("vm-1");
    entry->intfIs(seenOn, true);
  }
}

// VM web-01 (vm-1) with two vNICs on the distributed switch (and two more: one with its MAC in upper
// case, one without a port), seen behind Ethernet1 and, through Port-Channel5, behind its member Ethernet2.
inline void inventoryIs(VmwareVI::VI& vi, Status& status) {
  vi.dvsIs("dvs-1")->uuIdIs("uuid-1");
  auto const vm = vi.vmIs("vm-1");
  vm->vmNameIs("web-01");
  vm->hostNameIs("esx-01");
  vnicIs(*vm, "4000", kMac1, "0012", "Network adapter 1");
  vnicIs(*vm, "4001", kMac2, "13", "Network adapter 2");
  vnicIs(*vm, "4002", "00:50:56:AA:01:01", "14", "upper case");
  vnicIs(*vm, "4003", kMac2, "", "no port");
  auto const pnic = vi.esxHostIs("host-1")->pnicIs("vmnic1");
  pnic->peerIntfIs("Ethernet1");
  pnic->peerSysNameIs("leaf1");
  pnic->peerMgmtAddrIs("192.168.1.10");
  intfIs(status, "Ethernet1", "");
  intfIs(status, "Ethernet2", "Port-Channel5");
  entriesIs(*status.intfStatusIs("Port-Channel5"), "Ethernet2");
  entriesIs(*status.intfStatus("Ethernet1"), "Ethernet1");
}

}  // namespace GuestWatch::CountersTest
