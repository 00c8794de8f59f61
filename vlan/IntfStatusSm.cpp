#include "vlan/IntfStatusSm.h"

#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/switch/AllowedVlans.h"
#include "vlan/ReplacedChild.h"
#include "vlan/VlanSm.h"

GW_TRACE_FILE("VlanSm");

namespace GuestWatch::Vlan {

IntfStatusSm::IntfStatusSm(Inputs const& in) : parent_(in.parent) {
  orbIntfStatus_.is(in.intfStatus, this);
  if (intfStatus()) name_ = intfStatus()->name();
}

IntfStatusSm::~IntfStatusSm() { orbTearDown(); }

void IntfStatusSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::handleInitialized()");
  for (auto it = parent_->vlanMembersTable()->vlanMembersIteratorConst(); it; ++it)
    if (it->intfs(name_)) memberOf_->doAdd(it.key());
  initializedIs(true);
  handlePortGroup();
}

void IntfStatusSm::handlePortGroup(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::handlePortGroup(Orb::String8)(" << name.stringValue() << ")");
  GW_ASSERT(initialized(), "initialized()");
  auto const segment = intfStatus()->portGroupSegment(name);
  // A segment without its port group yet is watched too: its port group, filled later, comes back here.
  if (segment) {
    PortGroupSm::Inputs const in{Orb::Ptr<PortGroupSegment const>(segment), segment->portGroup(), this};
    replacedChildIs(portGroupSm_, name, in);
  } else {
    portGroupSm_.del(name);
  }
  doUpdateAllowedVlans();
}

void IntfStatusSm::handlePortGroup() {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::handlePortGroup()");
  if (!initialized()) return;
  if (intfStatus()->portGroupSegments() == 0) return doUpdateAllowedVlans();
  for (auto it = intfStatus()->portGroupSegmentIteratorConst(); it; ++it) handlePortGroup(it.key());
}

void IntfStatusSm::destroy() {
  GW_TRACE(8, "void GuestWatch::Vlan::IntfStatusSm::destroy()");
  parent_->intfVlansRestoredDel(Lan::IntfId(name_));
  parent_->dynAllowedVlans()->vlansByIntfIdDel(Lan::IntfId(name_));
  portGroupSm_.delAll(Ptr(this));
  doUpdateAllowedVlans();
  parent_->doUpdateVlans();
}

}  // namespace GuestWatch::Vlan
