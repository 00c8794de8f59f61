/*
 * Joins the segments with the two lookup maps and hands each complete match to a callback. For a
 * wire port group it looks up the VTEP port group, then for each host the NIC on that group; a
 * failed lookup is traced and ends only that step, so the walk goes on. The maps must be filled
 * beforehand from the same inventory, since their keys are looked up as they stand.
 */
#include "vshield/VtepRows.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

void forEachVtepRow(VmwareVI::VI const& vi, VxlanSegmentList const& segments, WirePgToVtepPgMap const& wirePgToVtepPg,
                    VtepPgToVmkMap const& vtepPgToVmk, VtepRowTraces const& traces,
                    std::function<void(VtepRow const&)> const& row) {
  for (auto const& segment : segments) {
    GW_TRACE(6, "VirtualWireName " << segment->displayName());
    for (auto wire = segment->dvsPortGroupIteratorConst(); wire; ++wire) {
      GW_TRACE(6, "wirePgId " << wire.key());
      auto const found = wirePgToVtepPg.find(wire.key());
      if (found == wirePgToVtepPg.end()) {
        GW_TRACE(6, "No matching VTEP port group...skipping this wire Pg");
        continue;
      }
      // An entry may exist and still hold an empty pointer, so it is tested before it is
      // dereferenced.
      if (!found->second) {
        GW_TRACE(6, "VTEP port group is NULL...skipping this wire Pg");
        continue;
      }
      auto const& vtepPg = *found->second;
      for (auto host = vi.esxHostIteratorConst(); host; ++host) {
        if (traces.hosts) GW_TRACE(6, "esxHost " << host.key() << "(" << host->hostName() << ")");
        // Must have the same form as the key in buildVtepPgToVmkMap(), for example "host-1:vtep";
        // otherwise no NIC would be found.
        std::string const vtepKey = host.key().stringValue() + ":" + vtepPg.name().stringValue();
        auto const vmk = vtepPgToVmk.find(vtepKey);
        if (vmk == vtepPgToVmk.end()) {
          GW_TRACE(6, "No matching VMK for vtepKey " << vtepKey << traces.vmkMissingTail);
          continue;
        }
        if (!vmk->second) {
          GW_TRACE(6, "VMK is NULL...skipping this Host/VTEP");
          continue;
        }
        // The row holds only references, so the callback must not keep them beyond the life of the
        // models.
        row({*segment, vtepPg, *host, *vmk->second});
      }
    }
  }
}

}  // namespace GuestWatch
