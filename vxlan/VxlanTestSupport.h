#pragma once

// Tests: a session with a vShield model, its port groups and VTEPs made through the inventory, and what the
// published logical switches hold.

#include <string>
#include <vector>

#include "vms/PortGroupTestSupport.h"
#include "vxlan/VxlanSegmentSm.h"

namespace GuestWatch::VxlanTest {

struct Session : PortGroupTest::Session {
  VmwareVI::VS::Ptr vs = status.vsIs("vs");

  Orb::Ptr<VmwareVI::VxlanSegment> segment(char const* name, std::vector<char const*> const& pgs = {}) {
    auto const seg = vs->vxlanSegmentIs(name);
    for (auto const* pg : pgs) seg->dvsPortGroupIs(pg, true);
    return seg;
  }
  // A port group of the inventory, so that its machine publishes it.
  void portGroup(char const* key, char const* switchRef = "") {
    auto const pg = vi.portGroupIs(key);
    if (*switchRef) pg->switchRefIs(switchRef);
  }
  // The VTEP port group of a switch, registered once it has both name and switch reference.
  void vtep(char const* switchRef) {
    auto const pg = vi.portGroupIs(std::string("vmk-") + switchRef);
    pg->pgNameIs(std::string("vxw-vmknicPg-") + switchRef);
    pg->switchRefIs(switchRef);
  }
  Orb::Ptr<LogicalSwitchSm> logicalSwitchSm(char const* name) const {
    return sm->vxlanSegmentSm() ? sm->vxlanSegmentSm()->logicalSwitchSm(name) : nullptr;
  }
  std::size_t resolvers(char const* name) const {
    auto const ls = logicalSwitchSm(name);
    return ls ? ls->roleResolverSms() + ls->vtepSwitchRefResolverSms() + ls->vtepResolverSms() : 0;
  }
  // The port group's role when it is the logical switch's role for it; null otherwise.
  Orb::Ptr<LogicalSwitchRole const> boundRole(char const* ls, char const* pg) const {
    auto const entry = status.logicalSwitch(ls);
    auto const held = status.portGroup(pg);
    if (!entry || !held || !entry->role(pg) || held->role() != entry->role(pg)) return nullptr;
    return entry->role(pg);
  }
  // Port groups whose logical-switch role belongs to no published switch.
  std::vector<std::string> orphans() const {
    std::vector<std::string> names;
    for (auto it = status.portGroupIteratorConst(); it; ++it) {
      auto const& role = it->role();
      if (!role || role->kind() != PortGroupRole::kLogicalSwitchKind) continue;
      auto const holder = holdingSwitch(static_cast<LogicalSwitchRole const&>(*role));
      if (!holder || status.logicalSwitch(holder->name()) != holder) names.push_back(it.key().stringValue());
    }
    return names;
  }
};

}  // namespace GuestWatch::VxlanTest
