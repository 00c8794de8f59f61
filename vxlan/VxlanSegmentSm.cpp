#include "vxlan/VxlanSegmentSm.h"

#include "common/DropChildOnOther.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VxlanSegmentSm::VxlanSegmentSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) {
  orbVs_.is(in.vs, this);
  if (guestWatchSm_) orbStatus_.is(guestWatchSm_->status(), this);
}

// A logical switch that something else keeps alive must not reach this machine once it has gone.
VxlanSegmentSm::~VxlanSegmentSm() {
  logicalSwitchSm_.forEach(Ptr(this), [](LogicalSwitchSm& ls) { ls.parentDel(); });
  orbTearDown();
}

void VxlanSegmentSm::handleVxlanSegment(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::VxlanSegmentSm::handleVxlanSegment(String8)");
  if (auto const segment = vs()->vxlanSegment(name)) {
    GW_TRACE(9, "Add logical switch" << name);
    logicalSwitchSmIs(segment, guestWatchSm_);
  } else {
    logicalSwitchSmDel(name);
  }
}

void VxlanSegmentSm::handleVxlanSegment() {
  if (!vs()) return;
  for (auto it = vs()->vxlanSegmentIteratorConst(); it; ++it) handleVxlanSegment(it.key());
}

void VxlanSegmentSm::handleVtep(Orb::Name const& key) {
  GW_TRACE(8, "void GuestWatch::VxlanSegmentSm::handleVtep(Name)");
  if (orbStatus_.notifier()->vtep(key)) return;
  logicalSwitchSm_.forEach(Ptr(this), [&](LogicalSwitchSm& ls) { ls.handleVtepDel(key); });
}

void VxlanSegmentSm::handlePortGroup(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::VxlanSegmentSm::handlePortGroup(Name)");
  // Going down, every switch gives its port groups back.
  if (orbMarkedForDeletion()) return;
  auto const holders = roleHolders_.find(name);
  if (holders == roleHolders_.end() || !orbStatus_.notifier()->portGroup(name)) return;
  // A copy: binding again replaces roles.
  std::set<Orb::Name> const segments = holders->second;
  Ptr const pin(this);
  for (auto const& segment : segments)
    if (auto const ls = logicalSwitchSm_(segment)) ls->handlePortGroupUnbound(name);
}

void VxlanSegmentSm::roleHeldIs(Orb::Name const& portGroup, Orb::Name const& segment, bool held) {
  if (held) {
    roleHolders_[portGroup].insert(segment);
    return;
  }
  auto const holders = roleHolders_.find(portGroup);
  if (holders == roleHolders_.end()) return;
  holders->second.erase(segment);
  if (holders->second.empty()) roleHolders_.erase(holders);
}

Orb::Ptr<LogicalSwitchSm> VxlanSegmentSm::logicalSwitchSmIs(Orb::Ptr<VmwareVI::VxlanSegment const> const& segment,
                                                            GuestWatchSessSm* guestWatchSm) {
  auto const name = Orb::validPtr(segment)->name();
  dropChildOnOther(logicalSwitchSm_, name, segment, &LogicalSwitchSm::vxlanSegment);
  return logicalSwitchSm_.is(name, LogicalSwitchSm::Inputs{segment, guestWatchSm, this});
}

}  // namespace GuestWatch
