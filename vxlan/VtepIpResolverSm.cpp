#include "vxlan/VtepIpResolverSm.h"

#include "platform/orb/Trace.h"
#include "vxlan/AssignVtepIp.h"
#include "vxlan/VnicCollectionSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VtepIpResolverSm::VtepIpResolverSm(Inputs const& in)
    : StateMachine(in), waiters_(in_.vnicCollectionSm->portGroupWaiters(in_.status)) {
  awaitedIs();
}

VtepIpResolverSm::~VtepIpResolverSm() {
  waiters_->waiterDel(this);
  orbTearDown();
}

void VtepIpResolverSm::awaitedIs() { waiters_->waiterIs(this, in_.vnic->portGroup().stringValue()); }

Orb::Name VtepIpResolverSm::name() const { return in_.vnic.value ? in_.vnic->name() : Orb::Name(); }

// Only the vmknic's current port group matters, whatever key changed.
void VtepIpResolverSm::handlePortGroup(Orb::Name const& key) {
  GW_TRACE(8, "void GuestWatch::VtepIpResolverSm::handlePortGroup(Orb::String)");
  if (key.stringValue() != in_.vnic->portGroup().stringValue()) return;
  auto const pg = in_.status->portGroup(key);
  if (!pg) return;
  GW_TRACE(9, "Resolving vtep ip for vnic " << name() << " pg " << pg->name());
  // Binding to another port group runs the role handler itself.
  bool const replays = portGroup_ && portGroup() != pg;
  portGroupIs(pg);
  if (!replays) handlePortGroupRole();
}

void VtepIpResolverSm::handlePortGroup() {
  GW_TRACE(8, "void GuestWatch::VtepIpResolverSm::handlePortGroup()");
  handlePortGroup(Orb::Name(in_.vnic->portGroup()));
}

// A standard role on a port group still unnamed or named as a VTEP port group keeps it waiting; a VTEP role
// writes the address; any other role or name ends it.
void VtepIpResolverSm::handlePortGroupRole() {
  auto const pg = portGroup();
  if (!pg || !pg->role()) return;
  bool const vtep = pg->role()->kind() == PortGroupRole::kVtepKind;
  if (!vtep && mayBecomeVtep(*pg)) return;
  auto* const collection = in_.vnicCollectionSm.value;
  Orb::Name const key = name();
  Ptr const self = collection->vtepIpResolverSmDel(key);
  if (!vtep) return;
  if (auto const machine = collection->portGroupSm(key)) machine->vtepIpIs(*pg);
}

}  // namespace GuestWatch
