// "show guestwatch vxlan vm": the VMs of every segment, per VTEP.
#include "vshield/VxlanVmView.h"

#include <array>
#include <sstream>

#include "agent/StringHelpers.h"
#include "platform/orb/Trace.h"
#include "vshield/CliAnswer.h"
#include "vshield/TextTable.h"
#include "vshield/VShieldCallback.h"
#include "vshield/VtepRows.h"

GW_TRACE_FILE("VShieldSessionAgentSm");

namespace GuestWatch {

namespace {

constexpr std::array<TableColumn, 4> kColumns{
    {{"Vxlan Segment", 21, 20}, {"VTEP IP", 21, 20}, {"VLAN", 8, 7}, {"VMs", 33, 30}}};

std::string namesKey(VmwareVI::VxlanSegment const& segment, VmwareVI::Vnic const& vmk) {
  return segment.displayName().stringValue() + ":" + vmk.ipAddrWithMask().stringValue().stringValue();
}

// The VMkernel NIC behind a VM's virtual NIC on the segment; null (traced) when there is none.
VmwareVI::Vnic const* vtepOf(VmwareVI::VxlanSegment const& segment, VmwareVI::Vm const& vm, VmwareVI::Vnic const& vnic,
                             WirePgToVtepPgMap const& wirePgToVtepPg, VtepPgToVmkMap const& vtepPgToVmk) {
  GW_TRACE(6, "Vnic Wire Pg Id " << vnic.portGroup());
  if (vnic.portGroup().empty() || !segment.dvsPortGroup(vnic.portGroup())) {
    GW_TRACE(6, "Pg not on this wire...skipping it");
    return nullptr;
  }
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
  for (auto segment = vs->vxlanSegmentIteratorConst(); segment; ++segment) {
    GW_TRACE(6, "VirtualWireName " << segment->displayName());
    for (auto vm = vi->vmIteratorConst(); vm; ++vm) {
      GW_TRACE(6, "VM Name " << vm->vmName());
      for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic) {
        auto const vmk = vtepOf(*segment, *vm, *vnic, wirePgToVtepPg, vtepPgToVmk);
        if (!vmk) continue;
        std::string const key = namesKey(*segment, *vmk);
        auto [entry, fresh] = wireVtepToVmNames.try_emplace(key, vm->vmName().stringValue());
        if (!fresh) entry->second += ", " + vm->vmName().stringValue();
        GW_TRACE(6, "VmNames for " << key << " <> " << entry->second);
      }
    }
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
                       toString(row.vtepPg.vlanId()), names == wireVtepToVmNames.end() ? "--" : names->second};
                   GW_TRACE(6, "Adding row: " << joinTexts(cells, "  "));
                   writeTableRow(os, kColumns, cells);
                 });
  answerAndClose(socket, os.str());
}

}  // namespace GuestWatch
