#include "vxlan/VnicPortGroupSm.h"

#include <utility>

#include "platform/orb/Trace.h"
#include "vxlan/AssignVtepIp.h"
#include "vxlan/VnicCollectionSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

Orb::Name VnicPortGroupSm::name() const { return in_.vnic.value ? in_.vnic->name() : Orb::Name(); }

// A VTEP port group takes the address at once. One missing, without a role, or whose role may still become
// a VTEP role gets the vmknic a resolver; any other port group settles it without a write. Whatever does
// not write here takes back an earlier write: the vmknic has left that VTEP.
void VnicPortGroupSm::handlePortGroup() {
  GW_TRACE(8, "void GuestWatch::VnicPortGroupSm::handlePortGroup()");
  auto const nic = in_.vnic.value;
  auto* const collection = in_.collectionSm.value;
  Orb::Name const me = name();
  auto const& key = nic->portGroup();
  if (key.empty()) {
    collection->vtepIpResolverSmDel(me);
    vtepIpDel();
    return;
  }
  GW_TRACE(9, "Received portgroup " << key << " for vnic " << me);
  Orb::Ptr<GuestWatch::Status const> const status = collection->status();
  auto const pg = status->portGroup(Orb::Name(key));
  if (pg && pg->role() && pg->role()->kind() == PortGroupRole::kVtepKind) {
    collection->vtepIpResolverSmDel(me);
    vtepIpIs(*pg);
    return;
  }
  vtepIpDel();
  if (!pg) {
    // A resolver already waiting awaits the vmknic's new port group: it lets go of the one it had.
    if (auto const waiting = collection->vtepIpResolverSm(me)) {
      waiting->portGroupIs(nullptr);
      waiting->awaitedIs();
      return;
    }
    GW_TRACE(9, "Deferring VTEP IP assignment");
    collection->vtepIpResolverSmIs({.vnic = nic, .vnicCollectionSm = collection, .status = status});
    return;
  }
  if (!mayBecomeVtep(*pg)) {
    collection->vtepIpResolverSmDel(me);
    return;
  }
  auto const resolver = collection->vtepIpResolverSmIs({.vnic = nic, .vnicCollectionSm = collection, .status = status});
  resolver->awaitedIs();
  resolver->portGroupIs(pg);
}

// The whole evaluation again: a VTEP port group gets the new address in the same entry.
void VnicPortGroupSm::handleIpAddrWithMask() {
  GW_TRACE(8, "void GuestWatch::VnicPortGroupSm::handleIpAddr()");
  handlePortGroup();
}

void VnicPortGroupSm::vtepIpIs(PortGroup const& portGroup) {
  auto const host = in_.collectionSm->inputs().esxHost;
  auto const nic = in_.vnic.value;
  auto const to = assignVtepIp(portGroup, *in_.collectionSm->status(), *host, *nic);
  if (to != written_.vtep) vtepIpDel();
  if (to) written_ = {to, host->name(), nic->ipAddrWithMask()};
}

void VnicPortGroupSm::vtepIpDel() {
  auto const gone = std::exchange(written_, Written());
  if (!gone.vtep) return;
  auto const entry = gone.vtep->vtepHostNic(gone.host);
  if (!entry || !(entry->ipAddr() == gone.ip)) return;
  if (auto const other = in_.collectionSm->otherOnVtep(*this, gone.vtep))
    entry->ipAddrIs(other->writtenIp());
  else
    gone.vtep->vtepHostNicDel(gone.host);
}

}  // namespace GuestWatch
