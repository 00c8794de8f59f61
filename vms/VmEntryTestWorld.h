#pragma once

// Tests: a session whose inventory holds hosts, one VM with distributed-port vNICs and mirrored port groups,
// and a status whose interface entries the test fills as the interface status fill would.

#include <string>
#include <vector>

#include "platform/orb/EventLog.h"
#include "vms/PortGroupTestSupport.h"
#include "vms/VmSm.h"

namespace GuestWatch::VmEntryTest {

inline constexpr char kMac[] = "00:50:56:aa:bb:cc";

struct World : PortGroupTest::Session {
  World() {
    host("host-1", "esx01");
    portGroup("dvportgroup-1", "web");
    vm = vi.vmIs("vm-1");
    vm->vmNameIs("web01");
    vm->hostRefIs("host-1");
    vm->powerStateIs(true);
    nic = vnic("4000", kMac);
  }

  VmwareVI::EsxHost::Ptr host(char const* key, char const* hostName) const {
    auto const h = vi.esxHostIs(key);
    h->hostNameIs(hostName);
    return h;
  }
  // An inventory port group, mirrored by the session into the status entry of its key.
  PortGroup::Ptr portGroup(char const* key, char const* pgName, char const* access = "100") const {
    auto const pg = vi.portGroupIs(key);
    pg->pgNameIs(pgName);
    pg->accessVlanIdIs(access);
    return status.portGroup(key);
  }
  // A vNIC of the VM on a distributed port of switch "dvs-1"; its machine exists once it is entered.
  VmwareVI::Vnic::Ptr vnic(char const* key, char const* mac, char const* pgKey = "dvportgroup-1") const {
    auto const n = vm->vnicIs(key);
    n->labelIs("Network adapter 1");
    n->portKeyIs("10");
    n->switchIdIs("dvs-1");
    n->portGroupIs(pgKey);
    n->macAddressIs(mac);
    return n;
  }
  VnicSm::Ptr vnicSm(char const* key = "4000") const { return sm->vmSm("vm-1")->vnicSm(key); }
  // An interface entry as the fill leaves it.
  IntfStatus::Ptr intf(char const* name, char const* hostRef = "host-1", char const* switchId = "dvs-1",
                       char const* lagName = "") const {
    auto const e = status.intfStatusIs(name);
    e->hostRefIs(hostRef);
    e->switchIdIs(switchId);
    e->lagNameIs(lagName);
    e->switchNameIs(std::string("sw-") + name);
    e->hostNameIs(hostRef);
    e->datacenterIs("DC");
    return e;
  }
  VmEntry::Ptr entry(char const* intfName, char const* segment, char const* mac = kMac) const {
    auto const e = status.intfStatus(intfName);
    auto const s = e ? e->portGroupSegment(segment) : nullptr;
    return s ? s->vmEntry(*Lan::EthAddr::parse(mac)) : nullptr;
  }
  std::vector<std::string> segments(char const* intfName) const {
    std::vector<std::string> keys;
    for (auto s = status.intfStatus(intfName)->portGroupSegmentIteratorConst(); s; ++s)
      keys.push_back(s.key().stringValue());
    return keys;
  }

  // The VM-entry messages since the last call: "ADD" or "DEL", the port group's name and the interface.
  std::vector<std::string> messages() {
    std::vector<std::string> seen;
    for (auto const& r : std::vector(logs.records().begin() + static_cast<std::ptrdiff_t>(read), logs.records().end()))
      seen.push_back(r.name.stringValue().substr(15, 3) + " " + r.values[3].stringValue() + " " +
                     r.values[8].stringValue());
    read = logs.records().size();
    return seen;
  }

  Orb::LogRecorder logs;
  std::size_t read = 0;
  VmwareVI::Vm::Ptr vm;
  VmwareVI::Vnic::Ptr nic;
};

}  // namespace GuestWatch::VmEntryTest
