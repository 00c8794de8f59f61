#include "vxlan/VxlanSegmentSm.h"

#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VxlanSegmentSm::VxlanSegmentSm(Inputs const& in) : StateMachine(in) {
  if (in_.guestWatchSm) status_.is(in_.guestWatchSm->status(), this);
}

// A logical switch that something else keeps alive must not reach this machine once it has gone.
VxlanSegmentSm::~VxlanSegmentSm() {
  logicalSwitchSm_.forEach(Ptr(this), [](LogicalSwitchSm& ls) { ls.parentDel(); });
  orbTearDown();
}

void VxlanSegmentSm::handleVxlanSegment(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::VxlanSegmentSm::handleVxlanSegment(String8)");
  if (auto const segment = in_.vs->vxlanSegment(name)) {
    GW_TRACE(9, "Add logical switch" << name);
    logicalSwitchSmIs(segment, in_.guestWatchSm);
  } else {
    logicalSwitchSmDel(name);
  }
}

void VxlanSegmentSm::handleVxlanSegment() {
  if (!in_.vs) return;
  for (auto it = in_.vs->vxlanSegmentIteratorConst(); it; ++it) handleVxlanSegment(it.key());
}

void VxlanSegmentSm::handleVtep(Orb::Name const& key) {
  GW_TRACE(8, "void GuestWatch::VxlanSegmentSm::handleVtep(Name)");
  if (status_.notifier()->vtep(key)) return;
  logicalSwitchSm_.forEach(Ptr(this), [&](LogicalSwitchSm& ls) { ls.handleVtepDel(key); });
}

void VxlanSegmentSm::handlePortGroup(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::VxlanSegmentSm::handlePortGroup(Name)");
  // Going down, every switch gives its port groups back.
  if (orbMarkedForDeletion()) return;
  auto const holders = roleHolders_.find(name);
  if (holders == roleHolders_.end() || !status_.notifier()->portGroup(name)) return;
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
  return logicalSwitchSm_.replace<&LogicalSwitchSm::Inputs::vxlanSegment>(Orb::validPtr(segment)->name(),
                                                                          {segment, guestWatchSm, this}, Orb::released);
}

}  // namespace GuestWatch
