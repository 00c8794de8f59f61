#include "vxlan/LogicalSwitchSm.h"

#include <vector>

#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"
#include "vxlan/ResolverMap.h"
#include "vxlan/VxlanSegmentSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

// doDestroy looks up the entry by name(), which reads the segment through a slot listed in
// orbParts, so it runs before orbTearDown.
LogicalSwitchSm::~LogicalSwitchSm() {
  doDestroy();
  orbTearDown();
}

Orb::Ptr<GuestWatch::Status> LogicalSwitchSm::status() const { return in_.guestWatchSm->status(); }

Orb::Name LogicalSwitchSm::name() const { return in_.vxlanSegment.value ? in_.vxlanSegment->name() : Orb::Name(); }

void LogicalSwitchSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::LogicalSwitchSm::handleInitialized()");
  logicalSwitchIs(status()->logicalSwitchIs(name()));
  handleDisplayName();
  handleVni();
  handleTransportZone();
  handleDvsPortGroup();
}

void LogicalSwitchSm::handleDisplayName() {
  GW_TRACE(8, "void GuestWatch::LogicalSwitchSm::handleDisplayName()");
  if (!logicalSwitch_) return;
  if (auto const& v = in_.vxlanSegment->displayName(); !v.empty()) logicalSwitch_->switchNameIs(v);
}

void LogicalSwitchSm::handleVni() {
  GW_TRACE(8, "void GuestWatch::LogicalSwitchSm::handleVni()");
  if (!logicalSwitch_) return;
  if (auto const v = in_.vxlanSegment->vni(); v != 0) logicalSwitch_->vniIs(Vxlan::VniOrNone(v));
}

void LogicalSwitchSm::handleTransportZone() {
  GW_TRACE(8, "void GuestWatch::LogicalSwitchSm::handleTransportZone()");
  if (!logicalSwitch_) return;
  if (auto const& v = in_.vxlanSegment->networkScope(); !v.empty()) logicalSwitch_->transportZoneIs(v);
}

void LogicalSwitchSm::handleDvsPortGroup(Orb::Name const& name) {
  GW_TRACE(8, "void GuestWatch::LogicalSwitchSm::handleDvsPortGroup(Name)");
  if (!logicalSwitch_) return;
  auto const st = status();
  auto const pg = st->portGroup(name);
  if (in_.vxlanSegment->dvsPortGroup(name.stringValue())) {
    GW_TRACE(9, "Add pg to logical switch: " << name);
    if (!pg) {
      roleResolverSmIs(name, st);
      return;
    }
    // A role made for an entry the status has made again since holds the old one: the new one gets its own.
    if (auto const role = logicalSwitch_->role(name); role && role->portGroup() != pg) roleDel(name);
    assignLogicalSwitch(Ptr(this), pg);
    return;
  }
  GW_TRACE(9, "Remove pg from logical switch: " << name);
  bool const given = restoreStandardRole(name);
  roleResolverSmDel(name);
  roleDel(name);
  if (given) boundByOthersIs(name);
}

void LogicalSwitchSm::handlePortGroupUnbound(Orb::Name const& name) {
  if (!logicalSwitch_ || !in_.vxlanSegment->dvsPortGroup(name.stringValue())) return;
  auto const role = logicalSwitch_->role(name);
  auto const pg = status()->portGroup(name);
  if (role && pg && pg->role() != role) handleDvsPortGroup(name);
}

void LogicalSwitchSm::handleDvsPortGroup() {
  for (auto it = in_.vxlanSegment->dvsPortGroupIteratorConst(); it; ++it) handleDvsPortGroup(Orb::Name(it.key()));
}

void LogicalSwitchSm::handleVtepDel(Orb::Name const& key) {
  if (!logicalSwitch_) return;
  auto const st = status();
  for (auto it = logicalSwitch_->roleIterator(); it; ++it) {
    auto const& vtep = it->vtep();
    // With key dvs-1, a role on dvs-2 is passed over, as is a role that has no VTEP yet.
    if (!vtep || vtep->name() != key) continue;
    it->vtepIs(nullptr);
    vtepResolverSmIs(it.ptr(), st);
  }
}

Orb::Ptr<GuestWatch::LogicalSwitchRole> LogicalSwitchSm::roleIs(
    Orb::Name const& name, Orb::Ptr<GuestWatch::PortGroup const> const& portGroup) {
  if (in_.parent) in_.parent->roleHeldIs(name, this->name(), true);
  return logicalSwitch_->roleIs(name, portGroup);
}

// The role's own resolvers go with it: nothing is left to complete.
void LogicalSwitchSm::roleDel(Orb::Name const& name) {
  vtepSwitchRefResolverSmDel(name);
  vtepResolverSmDel(name);
  logicalSwitch_->roleDel(name);
  if (in_.parent) in_.parent->roleHeldIs(name, this->name(), false);
}

// Only a role of this switch is given back: the port group may have moved on to another switch or a VTEP.
bool LogicalSwitchSm::restoreStandardRole(Orb::Name const& name) {
  auto const pg = status()->portGroup(name);
  auto const role = logicalSwitch_->role(name);
  if (!pg || !role || pg->role() != role) return false;
  pg->roleIs(standardRoleFactory(name));
  return true;
}

void LogicalSwitchSm::boundByOthersIs(Orb::Name const& name) const {
  if (in_.parent) in_.parent->handlePortGroup(name);
}

// A bound port group outlives the switch: it gets a standard role back, so that none holds an orphaned role,
// unless another segment lists it too.
void LogicalSwitchSm::doDestroy() {
  GW_TRACE(8, "void GuestWatch::LogicalSwitchSm::doDestroy()");
  if (!logicalSwitch_) return;
  std::vector<Orb::Name> given;
  for (auto it = logicalSwitch_->roleIteratorConst(); it; ++it) {
    if (restoreStandardRole(it.key())) given.push_back(it.key());
    if (in_.parent) in_.parent->roleHeldIs(it.key(), name(), false);
  }
  status()->logicalSwitchDel(name());
  logicalSwitch_ = nullptr;
  for (auto const& pg : given) boundByOthersIs(pg);
}

Orb::Ptr<LSPortGroupResolverSm> LogicalSwitchSm::roleResolverSmIs(Orb::Name const& name,
                                                                  Orb::Ptr<GuestWatch::Status> const& status) {
  return roleResolverSm_.replace(name, {name, status, this}, Orb::released);
}

Orb::Ptr<VtepSwitchRefResolverSm> LogicalSwitchSm::vtepSwitchRefResolverSmIs(
    Orb::Ptr<GuestWatch::PortGroup const> const& portGroup) {
  return vtepSwitchRefResolverSm_.replace(Orb::validPtr(portGroup)->name(), {portGroup, this}, Orb::released);
}

Orb::Ptr<VtepResolverSm> LogicalSwitchSm::vtepResolverSmIs(Orb::Ptr<GuestWatch::LogicalSwitchRole> const& logicalSwitch,
                                                           Orb::Ptr<GuestWatch::Status const> const& status) {
  return vtepResolverSm_.replace(Orb::validPtr(logicalSwitch)->name(), {logicalSwitch, status, this}, Orb::released);
}

}  // namespace GuestWatch
