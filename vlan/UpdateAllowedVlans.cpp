// The allowed-VLAN computation of one interface: the VLANs of its port groups within the session's range,
// brought into the membership table, the VLANs in use, the bridging input and the messages for vCenter.
#include "platform/orb/Trace.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/BrixUtils.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/vmwarevi/Factories.h"
#include "vlan/IntfStatusSm.h"
#include "vlan/VlanMessages.h"
#include "vlan/VlanSm.h"

GW_TRACE_FILE("VlanSm");

namespace GuestWatch::Vlan {

namespace {

using BrixUtils::VlanIdSet;

VlanIdSet::Ptr emptySet() { return VlanIdSet::Ptr(new VlanIdSet()); }

// Port-group texts come from vCenter, whose trunks run "0-4094": ids outside 1..4094 are left out, and a
// text that cannot be read adds nothing; either is worth a trace, not a refusal.
void addPortGroupVlans(VlanIdSet::Ptr const& set, PortGroup const& pg, Orb::String8 const& text) {
  // Ids are added to what the set already holds, so calls for several port groups build the union
  // of their VLANs.
  auto const read = BrixUtils::computeVlanSet(set, text, BrixUtils::OutsideIds::dropped);
  if (!read.ok()) {
    GW_TRACE(6, "portGroup " << pg.name().stringValue() << " vlan text \"" << text.stringValue()
                             << "\" not read: " << read.error.stringValue());
  } else if (read.dropped) {
    GW_TRACE(6, "portGroup " << pg.name().stringValue() << " vlan text \"" << text.stringValue()
                             << "\": ids outside 1-4094 left out");
  }
}

// A VLAN in the bridging configuration still gets a table entry and interface messages, but is
// left out of the "added" and "removed" messages for the switch.
bool configuredStatically(Bridging::Config const& config, Orb::U16 id) {
  return bool(config.vlanConfig(::Vlan::VlanId(id)));
}

}  // namespace

void IntfStatusSm::doUpdateAllowedVlans() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::doUpdateAllowedVlans() " << name_.stringValue());
  VlanSm& sm = *in_.parent.value;
  VlanMembersTable& table = *sm.inputs().vlanMembersTable;
  auto const& config = *sm.inputs().bridgingConfig;
  Lan::IntfId const intfId(name_);

  VlanIdSet::Ptr const tvlanSet = emptySet();
  portGroupSm_.forEach(Ptr(this), [&](PortGroupSm const& w) {
    if (!w.inputs().portGroup.value) return;  // a segment still waiting for its port group
    PortGroup const& pg = *w.inputs().portGroup.value;
    Orb::String8 const& text = pg.trunk() ? pg.trunkAllowedVlans() : pg.accessVlanId();
    GW_TRACE(8, "portGroup " << pg.name().stringValue() << " name " << pg.pgName().stringValue() << " vlan "
                             << text.stringValue());
    addPortGroupVlans(tvlanSet, pg, text);
  });
  GW_TRACE(8, "tvlanSet " << tvlanSet->multiRangeString().stringValue());
  GW_TRACE(
      8, "existingSet " << [&] {
        VlanIdSet::Ptr const existing = emptySet();
        BrixUtils::computeVlanSet(existing, sm.inputs().dynAllowedVlans->vlans(intfId));
        return existing->multiRangeString().stringValue();
      }());

  VlanIdSet::Ptr const opened = emptySet();
  VlanIdSet::Ptr const pruned = emptySet();
  VlanIdSet::Ptr const added = emptySet();
  VlanIdSet::Ptr const removed = emptySet();
  bool changed = false;

  for (Orb::U16 v = ::Vlan::VlanId::kMin; v <= ::Vlan::VlanId::kMax; ++v) {
    if (!tvlanSet->vlan(v)) continue;
    if (!sm.sessAllowedVlans()->vlan(v)) {
      GW_TRACE(8, "Vlan " << v << " not in allowed vlan range " << sm.inputs().viConfig->allowedVlans().stringValue());
      tvlanSet->doRemove(v);
      continue;
    }
    auto entry = table.vlanMembers(v);
    if (!entry) {
      entry = table.vlanMembersIs(v, v);
      GW_TRACE(8, "new vlan " << v << " active on " << name_.stringValue());
      changed = true;
      if (!configuredStatically(config, v)) added->doAdd(v);
    }
    if (!memberOf_->vlan(v)) {
      entry->intfsIs(name_, true);
      memberOf_->doAdd(v);
      opened->doAdd(v);
    }
  }

  // The interface's memberships in ascending VLAN id, as a walk of the table would meet them.
  for (Orb::U16 v = ::Vlan::VlanId::kMin; v <= ::Vlan::VlanId::kMax; ++v) {
    if (!memberOf_->vlan(v) || tvlanSet->vlan(v)) continue;
    auto const entry = table.vlanMembers(v);
    entry->intfsDel(name_);
    memberOf_->doRemove(v);
    pruned->doAdd(v);
    if (entry->intfss() != 0) continue;
    table.vlanMembersDel(v);
    changed = true;
    if (!configuredStatically(config, v)) removed->doAdd(v);
  }

  // What the earlier run gave the interface stays on it until the picture is whole again (VlanSm).
  sm.doAddRestoredVlans(intfId, *tvlanSet);
  Orb::String8 const allowedText = BrixUtils::vlanSetToString(tvlanSet);
  VmwareVI::BoundedString255 sysName;
  getSysName(sm.inputs().netStatus, sm.inputs().bridgingConfig, sysName);
  auto const request = VmwareVI::logMsgRequestFactory("LogMsgRequest");
  auto const append = [&](std::string const& text) { logEvent(request, "xxx", text, false); };
  if (changed) {
    Orb::String8 const addedText = BrixUtils::vlanSetToString(added);
    Orb::String8 const removedText = BrixUtils::vlanSetToString(removed);
    sm.doUpdateVlans();
    if (!addedText.empty()) append(switchVlanText("added", addedText, sysName));
    if (!removedText.empty()) append(switchVlanText("removed", removedText, sysName));
  }
  if (!opened->empty()) append(intfVlanText("opened", BrixUtils::vlanSetToString(opened), name_, sysName));
  if (!pruned->empty()) append(intfVlanText("pruned", BrixUtils::vlanSetToString(pruned), name_, sysName));
  if (allowedText.empty())
    sm.inputs().dynAllowedVlans->vlansByIntfIdDel(intfId);
  else
    sm.inputs().dynAllowedVlans->vlansByIntfIdIs(intfId, allowedText);
  handOver(sm.inputs().soapThread, request);
}

}  // namespace GuestWatch::Vlan
