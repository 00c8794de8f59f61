#pragma once

// Tests: a session over the hosts test world's inventory and status, constructed only (so it builds no
// host machine of its own), with hosts that have a datacenter and a standard switch.

#include "hosts/HostsTestWorld.h"

namespace GuestWatch::HostsTest {

inline constexpr char kVSwitch0[] = "key-vim.host.VirtualSwitch-vSwitch0";

struct UplinkWorld : World {
  UplinkWorld() {
    auto inputs = threads.sessionInputs();
    inputs.vi = vi;
    inputs.status = status;
    inputs.bridgingConfig = bridging;
    session = GuestWatchSessSm::Ptr(new GuestWatchSessSm(inputs));
    vi->dcRefTodcNameIs("datacenter-2", "DC-Lab");
  }

  VmwareVI::EsxHost::Ptr host(char const* key, char const* hostName = "esx-01.lab") const {
    auto const h = vi->esxHostIs(key);
    h->hostNameIs(hostName);
    h->dcRefIs("datacenter-2");
    h->vswitchIs(kVSwitch0, "vSwitch0");
    return h;
  }
  // A standard-switch uplink of `host` whose neighbour names `peerIntf`.
  VmwareVI::Pnic::Ptr uplink(char const* host, char const* nic, char const* peerIntf,
                             char const* peerDevId = kBridge) const {
    auto const p = pnic(host, nic, peerIntf, peerDevId);
    p->switchIdIs(kVSwitch0);
    p->deviceNameIs(nic);
    return p;
  }
  VmwareVI::IntfToEsxMap::Ptr map(char const* intf, char const* hostRef, char const* vmnicKey) const {
    auto const m = vi->intfToEsxMapIs(intf);
    m->hostRefIs(hostRef);
    m->vmnicKeyIs(vmnicKey);
    return m;
  }

  GuestWatchSessSm::Ptr session;
};

}  // namespace GuestWatch::HostsTest
