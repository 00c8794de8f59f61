// "show guestwatch vxlan vm": the VMs of every segment, per VTEP.
#include "vshield/VxlanVmView.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/orb/Trace.h"
#include "vshield/CliAnswer.h"
#include "vshield/TextTable.h"
#include "vshield/VShieldCallback.h"
#include "vshield/VtepRows.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

namespace {

// Title, width in the header line and width in a row. The last column takes 33 in the header but
// 30 in a row, so the lines differ in length. A longer list of names is not cut: one of 32
// characters simply makes its row longer.
constexpr std::array<TableColumn, 4> kColumns{
    {{"Vxlan Segment", 21, 20}, {"VTEP IP", 21, 20}, {"VLAN", 8, 7}, {"VMs", 33, 30}}};

std::string namesKey(VmwareVI::VxlanSegment const& segment, VmwareVI::Vnic const& vmk) {
  return segment.displayName().stringValue() + ":" + vmk.ipAddrWithMask().stringValue().stringValue();
}

// A VM's virtual NIC, numbered in the order of the VMs and of their vNICs.
struct VmVnic {
  std::size_t order;
  // Borrowed, like `vnic`: both point into the inventory, which has to outlive this entry and stay
  // unchanged.
  VmwareVI::Vm const* vm;
  VmwareVI::Vnic const* vnic;
};
// The vNICs of every VM by the port group they are on; those on none are left out. Built once per
// request, so that a segment costs the vNICs on its wire port groups, not a walk of every VM.
using VnicsByPg = std::unordered_map<std::string, std::vector<VmVnic>>;

VnicsByPg vnicsByPg(VmwareVI::VI const& vi) {
  VnicsByPg byPg;
  // Also counts vNICs on no port group, so the numbers may have gaps; only their relative order is
  // used.
  std::size_t order = 0;
  for (auto vm = vi.vmIteratorConst(); vm; ++vm)
    for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic, ++order)
      if (!vnic->portGroup().empty()) byPg[vnic->portGroup()].push_back({order, vm.ptr().ptr(), vnic.ptr().ptr()});
  return byPg;
}

// The vNICs on the segment's wire port groups held true, in VM and vNIC order.
std::vector<VmVnic> vnicsOn(VmwareVI::VxlanSegment const& segment, VnicsByPg const& byPg) {
  std::vector<VmVnic> on;
  for (auto wire = segment.dvsPortGroupIteratorConst(); wire; ++wire) {
    // Skips the VMs of this wire port group only. The page writes its rows separately, so they
    // still appear, with "--" if no other wire adds a name.
    if (!wire.value()) continue;
    auto const found = byPg.find(wire.key());
    if (found != byPg.end()) on.insert(on.end(), found->second.begin(), found->second.end());
  }
  // Each port group's list is in order, but lists joined one after another may not be: orders {1}
  // and {0} have to become 0, 1. No two vNICs share a number, so the result does not depend on the
  // sort being stable.
  std::sort(on.begin(), on.end(), [](VmVnic const& a, VmVnic const& b) { return a.order < b.order; });
  return on;
}

// Calls `on(vm, vnic)` for the segment's vNICs on its wire port groups held true, in VM and vNIC order. Traced,
// the walk is the whole inventory's, so that every VM and vNIC is traced in turn; else the index is enough.
template <class On>
void forEachVnicOn(VmwareVI::VI const& vi, VmwareVI::VxlanSegment const& segment, VnicsByPg const* byPg, On&& on) {
  if (byPg) {
    for (auto const& [order, vm, vnic] : vnicsOn(segment, *byPg)) on(*vm, *vnic);
    return;
  }
  for (auto vm = vi.vmIteratorConst(); vm; ++vm) {
    GW_TRACE(6, "VM Name " << vm->vmName());
    for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic) {
      GW_TRACE(6, "Vnic Wire Pg Id " << vnic->portGroup());
      if (vnic->portGroup().empty() || !segment.dvsPortGroup(vnic->portGroup())) {
        GW_TRACE(6, "Pg not on this wire...skipping it");
        continue;
      }
      on(*vm, *vnic);
    }
  }
}

// The VMkernel NIC behind a VM's virtual NIC on a wire port group; null (traced) when there is none.
VmwareVI::Vnic const* vtepOf(VmwareVI::Vm const& vm, VmwareVI::Vnic const& vnic,
                             WirePgToVtepPgMap const& wirePgToVtepPg, VtepPgToVmkMap const& vtepPgToVmk) {
  auto const vtepPg = wirePgToVtepPg.find(vnic.portGroup());
  if (vtepPg == wirePgToVtepPg.end()) {
    GW_TRACE(6, "No matching VTEP Pg for Wire Pg...skipping it");
    return nullptr;
  }
  if (!vtepPg->second) {
    GW_TRACE(6, "VTEP Pg is NULL...skipping it");
    return nullptr;
  }
  auto const vmk = vtepPgToVmk.find(vm.hostRef().stringValue() + ":" + vtepPg->second->name().stringValue());
  if (vmk == vtepPgToVmk.end()) {
    GW_TRACE(6, "No VMK for this VTEP Pg...skipping it");
    return nullptr;
  }
  if (!vmk->second) {
    GW_TRACE(6, "VMK is NULL...skipping it");
    return nullptr;
  }
  return vmk->second.ptr();
}

}  // namespace

void buildWireVtepToVmNamesMap(VmwareVI::VI::PtrConst const& vi, VmwareVI::VS::PtrConst const& vs,
                               WirePgToVtepPgMap const& wirePgToVtepPg, VtepPgToVmkMap const& vtepPgToVmk,
                               WireVtepToVmNamesMap& wireVtepToVmNames) {
  GW_TRACE(
      5,
      "void GuestWatch::buildWireVtepToVmNamesMap(const VmwareVI::VI::PtrConst&, const VmwareVI::VS::PtrConst&, "
      "const GuestWatch::WirePgToVtepPgMap&, const GuestWatch::VtepPgToVmkMap&, GuestWatch::WireVtepToVmNamesMap&)");
  GW_TRACE(6, "Wire Name:VTEP IP <> VM Names Mapping");
  std::optional<VnicsByPg> byPg;
  if (!GW_TRACING(6)) byPg = vnicsByPg(*vi);
  for (auto segment = vs->vxlanSegmentIteratorConst(); segment; ++segment) {
    GW_TRACE(6, "VirtualWireName " << segment->displayName());
    forEachVnicOn(*vi, *segment, byPg ? &*byPg : nullptr, [&](VmwareVI::Vm const& vm, VmwareVI::Vnic const& vnic) {
      auto const vmk = vtepOf(vm, vnic, wirePgToVtepPg, vtepPgToVmk);
      if (!vmk) return;
      std::string const key = namesKey(*segment, *vmk);
      auto [entry, fresh] = wireVtepToVmNames.try_emplace(key, vm.vmName().stringValue());
      if (!fresh) entry->second += ", " + vm.vmName().stringValue();
      GW_TRACE(6, "VmNames for " << key << " <> " << entry->second);
    });
  }
}

void VShieldCallback::handleShowGuestWatchVxlanVm(Orb::U32 socket) const {
  GW_TRACE(5, "void GuestWatch::VShieldCallback::handleShowGuestWatchVxlanVm(U32) const socket: " << socket);
  VxlanSegmentList segments;
  WirePgToVtepPgMap wirePgToVtepPg;
  VtepPgToVmkMap vtepPgToVmk;
  WireVtepToVmNamesMap wireVtepToVmNames;
  buildListOfVxlanSegmentsInScope(vs(), "", segments);
  buildVirtualWirePgToVtepPgMap(vi(), segments, wirePgToVtepPg);
  buildVtepPgToVmkMap(vi(), vtepPgToVmk);
  buildWireVtepToVmNamesMap(vi(), vs(), wirePgToVtepPg, vtepPgToVmk, wireVtepToVmNames);

  std::ostringstream os;
  os << std::left;
  writeTableHeader(os, kColumns);
  forEachVtepRow(*vi(), segments, wirePgToVtepPg, vtepPgToVmk,
                 {.hosts = true, .vmkMissingTail = " ...skipping this Host/VTEP"}, [&](VtepRow const& row) {
                   auto const names = wireVtepToVmNames.find(namesKey(row.segment, row.vmk));
                   std::array<std::string, kColumns.size()> const cells{
                       row.segment.displayName().stringValue(), row.vmk.ipAddrWithMask().stringValue().stringValue(),
                       std::to_string(row.vtepPg.vlanId()), names == wireVtepToVmNames.end() ? "--" : names->second};
                   GW_TRACE(6, "Adding row: " << joinTexts(cells, "  "));
                   writeTableRow(os, kColumns, cells);
                 });
  answerAndClose(socket, os.str());
}

}  // namespace GuestWatch
