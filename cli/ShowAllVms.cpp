/*
 * Builds the "vms" member of one interface's JSON object by walking the port group segments of its
 * status entry and the VM entries inside each. What cannot differ between VMs is read once before
 * the loops; the rest comes from the entry, its segment's port group and the interface. Each VM
 * object then passes through the VXLAN step, which finds the segment again from the entry and adds
 * members only as far as role, logical switch and VTEP are present.
 */
#include "cli/ShowAllVms.h"

#include <cstdlib>
#include <optional>

#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Url.h"
#include "platform/vmwarevi/VmwareViStatus.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// Trunk mode wins over an access VLAN id, and an access port group without an id reads "native",
// so the result is never empty.
Orb::String8 vlanText(PortGroup const& pg) {
  if (pg.trunk()) return "trunk";
  return pg.accessVlanId().empty() ? Orb::String8("native") : pg.accessVlanId();
}

// The vCenter URL without any user part; none without a "viConfig".
std::optional<Orb::String8> vCenterUrl(Orb::Dir const* sessionConfig) {
  if (!sessionConfig) return std::nullopt;
  auto const config = sessionConfig->entityPtr<VmwareVI::ViConfig>("viConfig");
  if (!config) return std::nullopt;
  return Orb::String8(VmwareVI::urlForDisplay(config->url()));
}

// A null status and a status without a vShield session both count as not connected.
bool nsxConnected(Status const* status) {
  auto const session = status ? status->vShieldSessionStatus() : nullptr;
  return session && session->sessionState() == VmwareVI::kSessionConnected;
}

}  // namespace

Orb::String8 orDashes(Orb::String8 const& text) { return text.empty() ? Orb::String8("--") : text; }

void doShowAllVms(JsonBuilder& intfObject, Status::PtrConst const& status, IntfStatus::PtrConst const& intfStatus,
                  Orb::Ptr<Orb::Dir const> const& sessionConfig) {
  // Both are the same for every VM of the command.
  std::optional<Orb::String8> const url = vCenterUrl(sessionConfig.ptr());
  bool const nsx = nsxConnected(status.ptr());
  JsonBuilder vms;
  for (auto segment = intfStatus->portGroupSegmentIteratorConst(); segment; ++segment) {
    GW_TRACE(9, "Adding pg segment " << segment.key());
    PortGroup const* const pg = segment->portGroup().ptr();
    for (auto entry = segment->vmEntryIteratorConst(); entry; ++entry) {
      GW_TRACE(9, "Adding vm " << entry->vmName());
      Orb::String8 const mac = entry.key().stringValue();
      JsonBuilder vm;
      vm.add("vmName", entry->vmName());
      vm.add("vNic", entry->vnicName());
      vm.set("macAddress", json_string(mac.charPtr()));
      // A segment without a port group still lists its VMs, with an empty port group name and the
      // VLAN "native".
      vm.add("portGroup", pg ? pg->pgName() : Orb::String8());
      // The text from vlanText() is a temporary that lives until the end of this statement;
      // json_string copies it, so no pointer into it is kept.
      vm.set("vlan", json_string(pg ? vlanText(*pg).charPtr() : "native"));
      vm.set("powerStatus", json_string(entry->poweredOn() ? "up" : "down"));
      vm.set("inVmotion", json_boolean(entry->inVmotion()));
      vm.add("failoverToleranceState", stringValue(entry->ftStatus()));
      vm.add("vmType", VmwareVI::stringValue(entry->vmType()));
      GW_TRACE(9, "Adding intf data to VM");
      GW_TRACE(9, "host = " << intfStatus->hostName() << ", switch = " << intfStatus->switchName()
                            << ", datacenter = " << intfStatus->datacenter() << ", interface = " << intfStatus->name());
      vm.add("host", orDashes(intfStatus->hostName()));
      vm.add("switch", orDashes(intfStatus->switchName()));
      vm.add("datacenter", intfStatus->datacenter());
      vm.add("interface", intfStatus->name());
      GW_TRACE(9, "Adding config data to VM");
      // Without a "viConfig" the member is left out altogether, not written as an empty text.
      if (url) vm.add("vCenterUrl", *url);
      vm.set("nsxConnected", json_boolean(nsx));
      doShowAllVmsVxlan(vm, intfStatus, entry.ptr());
      vms.add(mac.charPtr(), vm);
    }
  }
  intfObject.add("vms", vms);
}

void doShowAllVmsVxlan(JsonBuilder& vmObject, IntfStatus::PtrConst const& intfStatus,
                       VmEntry::PtrConst const& vmEntry) {
  GW_TRACE(8,
           "void GuestWatch::doShowAllVmsVxlan(GuestWatch::JsonBuilder&, GuestWatch::IntfStatus::PtrConst, "
           "GuestWatch::VmEntry::PtrConst)");
  // Only the entry is passed in, so its segment is looked up from it. Without a segment or port
  // group the VM object keeps just its plain members.
  auto const segment = holdingSegment(*vmEntry);
  PortGroup::PtrConst const pg = segment ? segment->portGroup() : nullptr;
  if (!pg) return;
  // The cast gives null both for a port group without a role and for one whose role is of another
  // kind; either way no VXLAN member is added.
  auto const* const role = dynamic_cast<LogicalSwitchRole const*>(pg->role().ptr());
  if (!role) return;
  GW_TRACE(9, "Adding VXLAN details");
  // A role without a logical switch loses these three members only; the VTEP members below are
  // still tried.
  if (auto const logicalSwitch = holdingSwitch(*role)) {
    vmObject.add("logicalSwitch", logicalSwitch->switchName());
    vmObject.set("vni", json_integer(json_int_t{logicalSwitch->vni().value()}));
    vmObject.add("transportZone", logicalSwitch->transportZone());
  }
  VtepRole::PtrConst const vtep = role->vtep();
  if (!vtep) return;
  GW_TRACE(9, "Adding VTEP details");
  // The address depends on the host, so the NIC is looked up by the host reference of this
  // interface.
  if (auto const hostNic = vtep->vtepHostNic(intfStatus->hostRef()))
    vmObject.add("vtepIp", hostNic->ipAddr().addr().stringValue());
  PortGroup::PtrConst const vtepPg = vtep->portGroup();
  // The id is held as text but written as a JSON number: "120" becomes 120. An empty id leaves the
  // member out, since strtol would turn it into 0.
  if (vtepPg && !vtepPg->accessVlanId().empty())
    vmObject.set("transportVlan", json_integer(json_int_t{std::strtol(vtepPg->accessVlanId().charPtr(), nullptr, 10)}));
}

}  // namespace GuestWatch
