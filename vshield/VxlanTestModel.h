/*
 * Fills two in-memory inventories through one-line helpers: `vi` takes hosts, VMs, switches and
 * port groups, `vs` takes scopes, segments and clusters. They are tied together by key strings
 * alone: a segment lists port group keys, a cluster gives a switch key and a host gives its
 * parent's key. No helper checks that such a key exists, so a test can leave a link dangling.
 * `vmk` looks its host up, so `host` has to run first.
 */
#pragma once

// Small inventories and vShield models for the VXLAN view tests.

#include <string>
#include <vector>

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViVs.h"

namespace GuestWatch::VxlanTest {

struct Model {
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  VmwareVI::VS::Ptr vs{new VmwareVI::VS("vs")};

  void scope(std::string const& key, std::string const& displayName, std::string const& desc = "") {
    auto const s = vs->networkScopeIs(key);
    s->displayNameIs(displayName);
    s->descIs(desc);
  }
  // Wire port groups listed as "key" hold true, "key=false" false.
  VmwareVI::VxlanSegment::Ptr segment(std::string const& key, std::string const& displayName,
                                      std::string const& scopeKey, std::vector<std::string> const& wirePgs) {
    auto const s = vs->vxlanSegmentIs(key);
    s->displayNameIs(displayName);
    s->networkScopeIs(scopeKey);
    for (auto const& pg : wirePgs) {
      auto const eq = pg.find("=false");
      // "dvportgroup-2=false" has `eq` 13 and gives key "dvportgroup-2" with false; without the
      // suffix `eq` is npos, `substr` keeps the whole text and the value is true.
      s->dvsPortGroupIs(pg.substr(0, eq), eq == std::string::npos);
    }
    return s;
  }
  void cluster(std::string const& key, std::string const& displayName, std::string const& dvsRef) {
    auto const c = vs->clusterIs(key);
    c->displayNameIs(displayName);
    c->dvsRefIs(dvsRef);
  }
  void dvs(std::string const& key, std::string const& dvsName) { vi->dvsIs(key)->dvsNameIs(dvsName); }
  void pg(std::string const& key, std::string const& pgName, std::string const& switchRef, int vlanId = 0) {
    auto const p = vi->portGroupIs(key);
    p->pgNameIs(pgName);
    p->switchRefIs(switchRef);
    p->vlanIdIs(vlanId);
  }
  void host(std::string const& key, std::string const& hostName, std::string const& parentRef = "") {
    auto const h = vi->esxHostIs(key);
    h->hostNameIs(hostName);
    h->parentRefIs(parentRef);
  }
  void vmk(std::string const& hostKey, std::string const& nicKey, std::string const& portGroup,
           std::string const& address = "0.0.0.0/0", int mtu = 1500) {
    auto const n = vi->esxHost(hostKey)->vnicIs(nicKey);
    n->portGroupIs(portGroup);
    // The parse result is dereferenced unchecked, so `address` must be a well-formed
    // "address/length".
    n->ipAddrWithMaskIs(*Lan::IpAddrWithMask::parse(address));
    n->mtuIs(mtu);
  }
  // One virtual NIC per listed port group.
  void vm(std::string const& key, std::string const& vmName, std::string const& hostRef,
          std::vector<std::string> const& portGroups) {
    auto const v = vi->vmIs(key);
    v->vmNameIs(vmName);
    v->hostRefIs(hostRef);
    // NIC keys restart at vnic-0 on each call, so calling again with a shorter list does not
    // remove the NICs beyond it.
    for (std::size_t i = 0; i < portGroups.size(); ++i)
      v->vnicIs("vnic-" + std::to_string(i))->portGroupIs(portGroups[i]);
  }

  // A transport zone with two segments on one cluster's switch, one host with its VTEP.
  void poolExample() {
    scope("vdnscope-1", "tz-lab", "Lab transport zone");
    dvs("dvs-7", "dvs-lab");
    // This port group and both wire port groups below are on dvs-7, so the two segments share one
    // VTEP with VLAN 120.
    pg("dvportgroup-1", "vxw-vmknicPg-dvs-7-120", "dvs-7", 120);
    pg("dvportgroup-2", "vxw-dvs-7-virtualwire-1-sid-5000-web-tier", "dvs-7");
    pg("dvportgroup-3", "vxw-dvs-7-virtualwire-2-sid-5001-db-tier", "dvs-7");
    segment("virtualwire-1", "web-tier", "vdnscope-1", {"dvportgroup-2"});
    segment("virtualwire-2", "db-tier", "vdnscope-1", {"dvportgroup-3"});
    cluster("domain-c1", "cluster-a", "dvs-7");
    host("host-1", "esx-01", "domain-c1");
    vmk("host-1", "vmk1", "dvportgroup-1", "10.20.30.11/24", 1600);
  }
};

}  // namespace GuestWatch::VxlanTest
