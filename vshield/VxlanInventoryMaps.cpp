/*
 * Builds the lookup data that the VXLAN views join on: the chosen segments, the VTEP port group
 * behind each wire port group, and the VMkernel NIC for each host and port group. The wire map
 * starts from the segment list, so that list has to be filled first; the NIC map depends on the
 * inventory alone. The builders only read the models, and where two entries share a key the later
 * one wins.
 */
#include "vshield/VxlanInventoryMaps.h"

#include <string_view>

#include "platform/orb/Trace.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

namespace {
constexpr std::string_view kVtepPrefix = "vxw-vmknicPg-";
}

bool vtepPgOfSwitch(std::string const& pgName, std::string const& switchRef) {
  if (switchRef.empty()) return false;
  std::string_view name = pgName;
  if (!name.starts_with(kVtepPrefix)) return false;
  name.remove_prefix(kVtepPrefix.size());
  if (!name.starts_with(switchRef)) return false;
  name.remove_prefix(switchRef.size());
  return name.empty() || name.front() == '-';
}

void buildListOfVxlanSegmentsInScope(VmwareVI::VS::PtrConst const& vs, Orb::String8 scope, VxlanSegmentList& segments) {
  for (auto it = vs->vxlanSegmentIteratorConst(); it; ++it) {
    // A segment whose scope is gone is dropped even when every scope is asked for.
    auto const networkScope = vs->networkScope(it->networkScope());
    if (!networkScope) continue;
    if (scope.empty() || networkScope->displayName() == scope) segments.push_back(it.ptr());
  }
}

void buildVirtualWirePgToVtepPgMap(VmwareVI::VI::PtrConst const& vi, VxlanSegmentList const& segments,
                                   WirePgToVtepPgMap& map) {
  GW_TRACE(5,
           "void GuestWatch::buildVirtualWirePgToVtepPgMap(const VmwareVI::VI::PtrConst&, const "
           "GuestWatch::VxlanSegmentList&, GuestWatch::WirePgToVtepPgMap&)");
  GW_TRACE(6, "Wire Pg <> VTEP Pg Mapping");
  for (auto const& segment : segments) {
    // Only the key is looked at, so a wire port group held as false is mapped too.
    for (auto wire = segment->dvsPortGroupIteratorConst(); wire; ++wire) {
      auto const wirePg = vi->portGroup(wire.key());
      if (!wirePg) continue;
      GW_TRACE(6, "targetPgName " << kVtepPrefix << wirePg->switchRef());
      for (auto pg = vi->portGroupIteratorConst(); pg; ++pg) {
        // A port group of another switch may bear a look-alike name: the switch decides first.
        if (pg->switchRef() != wirePg->switchRef() || !vtepPgOfSwitch(pg->pgName(), wirePg->switchRef())) continue;
        // The loop does not stop at a match: with two VTEP port groups on one switch, the later
        // one replaces the earlier.
        map[wire.key()] = pg.ptr();
        GW_TRACE(6, wire.key() << " <> " << pg.key());
      }
    }
  }
}

void buildVtepPgToVmkMap(VmwareVI::VI::PtrConst const& vi, VtepPgToVmkMap& map) {
  GW_TRACE(5, "void GuestWatch::buildVtepPgToVmkMap(const VmwareVI::VI::PtrConst&, GuestWatch::VtepPgToVmkMap&)");
  GW_TRACE(6, "VTEP Pg <> Vmk Mapping");
  for (auto host = vi->esxHostIteratorConst(); host; ++host) {
    GW_TRACE(6, "esxHost " << host.key());
    for (auto vmk = host->vnicIteratorConst(); vmk; ++vmk) {
      // For example "host-1:vtep". Two NICs of a host on one port group share the key and the
      // later stays; a NIC without a port group goes under "host-1:".
      std::string const key = host.key().stringValue() + ":" + vmk->portGroup().stringValue();
      map[key] = vmk.ptr();
      GW_TRACE(6, key << " <> " << vmk.key());
    }
  }
}

}  // namespace GuestWatch
