#include "vxlan/LogicalSwitchResolvers.h"

#include "platform/orb/Trace.h"
#include "vxlan/LogicalSwitchSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void assignLogicalSwitch(Orb::Ptr<LogicalSwitchSm> const& logicalSwitchSm,
                         Orb::Ptr<GuestWatch::PortGroup> const& portGroup) {
  auto const name = portGroup->name();
  auto const role = logicalSwitchSm->roleIs(name, portGroup);
  portGroup->roleIs(role);
  if (portGroup->switchRef().empty())
    logicalSwitchSm->vtepSwitchRefResolverSmIs(portGroup);
  else
    assignVtep(logicalSwitchSm, portGroup);
}

void assignVtep(Orb::Ptr<LogicalSwitchSm> const& logicalSwitchSm,
                Orb::Ptr<GuestWatch::PortGroup const> const& portGroup) {
  auto const status = logicalSwitchSm->status();
  auto const name = portGroup->name();
  auto const role = logicalSwitchSm->logicalSwitch()->role(name);
  auto const& switchRef = portGroup->switchRef();
  // VTEPs are found by the key of the switch, so `switchRef` must be known by now.
  auto const vtep = status->vtep(switchRef);
  GW_TRACE(9, "Assigning VTEP " << switchRef << " for portgroup " << name);
  if (!role) return;
  if (vtep)
    role->vtepIs(vtep);
  else
    logicalSwitchSm->vtepResolverSmIs(role, status);
}

void LSPortGroupResolverSm::handlePortGroup(Orb::Name const& key) {
  GW_TRACE(8, "void GuestWatch::LSPortGroupResolverSm::handlePortGroup(Name)");
  if (key != in_.name.value) return;
  auto const pg = in_.status->portGroup(key);
  if (!pg) return;
  GW_TRACE(9, "Resolving pg " << in_.name.value << " to logical switch ");
  auto const parent = Orb::Ptr<LogicalSwitchSm>(in_.parent);
  auto const self = parent->roleResolverSmDel(key);
  assignLogicalSwitch(parent, pg);
}

void LSPortGroupResolverSm::handlePortGroup() {
  GW_TRACE(8, "void GuestWatch::LSPortGroupResolverSm::handlePortGroup()");
  Ptr const pin(this);
  for (auto it = in_.status->portGroupIteratorConst(); it && hasNotificationActive(); ++it) handlePortGroup(it.key());
}

Orb::Name VtepSwitchRefResolverSm::name() const { return in_.portGroup.value ? in_.portGroup->name() : Orb::Name(); }

void VtepSwitchRefResolverSm::handleSwitchRef() {
  auto const pg = in_.portGroup.value;
  if (pg->switchRef().empty()) return;
  GW_TRACE(9, "Found VTEP switchRef " << pg->switchRef() << " for " << pg->name());
  auto const parent = Orb::Ptr<LogicalSwitchSm>(in_.parent);
  Ptr const pin(this);
  assignVtep(parent, pg);
  parent->vtepSwitchRefResolverSmDel(pg->name());
}

Orb::String8 VtepResolverSm::switchRef() const {
  auto const& role = in_.logicalSwitch.value;
  auto const pg = role ? role->portGroup() : GuestWatch::PortGroup::PtrConst();
  return pg ? pg->switchRef() : Orb::String8();
}

// The VTEP is looked up before the resolver ends: a key notified as removed keeps it waiting.
void VtepResolverSm::handleVtep(Orb::Name const& key) {
  GW_TRACE(8, "void GuestWatch::VtepResolverSm::handleVtep(String8)");
  if (key.stringValue() != switchRef().stringValue()) return;
  auto const vtep = in_.status->vtep(key);
  if (!vtep) return;
  GW_TRACE(9, "Resolving vtep " << key << " to portgroup");
  auto const role = in_.logicalSwitch.value;
  auto const self = in_.parent->vtepResolverSmDel(role->name());
  role->vtepIs(vtep);
}

void VtepResolverSm::handleVtep() {
  GW_TRACE(8, "void GuestWatch::VtepResolverSm::handleVtep()");
  Ptr const pin(this);
  for (auto it = in_.status->vtepIteratorConst(); it && hasNotificationActive(); ++it) handleVtep(it.key());
}

}  // namespace GuestWatch
