#include "vms/PortGroupSm.h"

#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

Orb::Ptr<GuestWatch::PortGroup> makePg(Orb::Ptr<GuestWatch::Status> status, Orb::Name name) {
  auto const pg = status->portGroupIs(name);
  if (!pg->role()) pg->roleIs(standardRoleFactory(name));
  return pg;
}

PortGroupSm::~PortGroupSm() {
  doDestroy();
  orbTearDown();
}

// Nothing is copied here: the library sets a port group's fields after entering it, and each change
// reaches its handler.
void PortGroupSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::PortGroupSm::handleInitialized()");
  initializedIs(true);
  auto const status = in_.guestWatchSm->status();
  portGroupIs(makePg(status, name()));
  in_.guestWatchSm->portGroupMirrors().add(name());
  vtepSmIs(portGroup_, status);
}

void PortGroupSm::handlePgName() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::PortGroupSm::handlePgName()");
  portGroup_->pgNameIs(in_.viPortGroup->pgName());
  in_.guestWatchSm->setTrigger();
}

void PortGroupSm::handleVlan() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::PortGroupSm::handleVlan()");
  auto const& pg = *in_.viPortGroup.value;
  portGroup_->accessVlanIdIs(pg.accessVlanId());
  portGroup_->trunkIs(pg.trunk());
  portGroup_->trunkAllowedVlansIs(pg.trunkAllowedVlans());
  in_.guestWatchSm->setTrigger();
}

// The VLAN machines follow trunk changes through the status entry: no trigger.
void PortGroupSm::handleTrunk() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::PortGroupSm::handleMode()");
  portGroup_->trunkIs(in_.viPortGroup->trunk());
}

void PortGroupSm::handleSwitchRef() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::PortGroupSm::handleSwitchRef()");
  portGroup_->switchRefIs(in_.viPortGroup->switchRef());
  in_.guestWatchSm->setTrigger();
}

void PortGroupSm::doDestroy() {
  GW_TRACE(8, "void GuestWatch::PortGroupSm::doDestroy()");
  if (!portGroup_) return;
  auto const pg = std::exchange(portGroup_, nullptr);
  if (!in_.guestWatchSm->portGroupMirrors().lastRemoved(name())) return;
  auto const status = in_.guestWatchSm->status();
  auto const& role = pg->role();
  // The VTEP stays under the switch reference it was registered with, whatever the switch reference now.
  if (role && role->kind() == PortGroupRole::kVtepKind && status->vtep(role->name()) == role)
    status->vtepDel(role->name());
  status->portGroupDel(name());
}

}  // namespace GuestWatch
