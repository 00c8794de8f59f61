/*
 * Turns the segments of an interface entry into port-group watchers and recomputes the interface's
 * VLANs after each change. Start-up collects existing memberships, then replays the segments.
 * Teardown withdraws the interface's outputs, drops the watchers, then recomputes the interface
 * and finally the parent.
 */
#include "vlan/IntfStatusSm.h"

#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/switch/AllowedVlans.h"
#include "vlan/VlanSm.h"

GW_TRACE_FILE("VlanSm");

namespace GuestWatch::Vlan {

IntfStatusSm::IntfStatusSm(Inputs const& in) : StateMachine(in) {
  // Kept so that destroy() can key its removals without reading the entry; a null entry leaves it
  // empty.
  if (in_.intfStatus.value) name_ = in_.intfStatus->name();
}

IntfStatusSm::~IntfStatusSm() { orbTearDown(); }

void IntfStatusSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::handleInitialized()");
  // Precedes the replay, whose recomputation relies on memberOf_: if VLANs 10 and 20 list the
  // interface, both are collected.
  for (auto it = in_.parent->inputs().vlanMembersTable->vlanMembersIteratorConst(); it; ++it)
    if (it->intfs(name_)) memberOf_->doAdd(it.key());
  initializedIs(true);
  handlePortGroupSegment();
}

void IntfStatusSm::handlePortGroupSegment(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::handlePortGroup(Orb::String8)(" << name.stringValue() << ")");
  GW_ASSERT(initialized(), "initialized()");
  auto const segment = in_.intfStatus->portGroupSegment(name);
  // A segment without its port group yet is watched too: its port group, filled later, comes back here.
  if (segment) {
    PortGroupSm::Inputs const in{Orb::Ptr<PortGroupSegment const>(segment), segment->portGroup(), this};
    portGroupSm_.replace(name, in, Orb::switchedOff);
  } else {
    portGroupSm_.del(name);
  }
  doUpdateAllowedVlans();
}

void IntfStatusSm::handlePortGroupSegment() {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::handlePortGroup()");
  if (!initialized()) return;
  // Without segments the loop runs zero times, so the recomputation is called here; three segments
  // recompute three times.
  if (in_.intfStatus->portGroupSegments() == 0) return doUpdateAllowedVlans();
  for (auto it = in_.intfStatus->portGroupSegmentIteratorConst(); it; ++it) handlePortGroupSegment(it.key());
}

void IntfStatusSm::destroy() {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::destroy()");
  in_.parent->intfVlansRestoredDel(Lan::IntfId(name_));
  in_.parent->inputs().dynAllowedVlans->vlansByIntfIdDel(Lan::IntfId(name_));
  portGroupSm_.delAll(Ptr(this));
  doUpdateAllowedVlans();
  in_.parent->doUpdateVlans();
}

}  // namespace GuestWatch::Vlan
