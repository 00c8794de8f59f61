#include "vxlan/VnicCollectionSm.h"

#include "hosts/EsxSm.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"
#include "vxlan/ResolverMap.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

VnicCollectionSm::~VnicCollectionSm() {
  // Runs while the map is still whole, since vtepIpDel searches it through otherOnVtep. An entry
  // handed to a second vmknic is removed when that one's turn comes.
  portGroupSm_.forEach(Ptr(this), [](VnicPortGroupSm& sm) { sm.vtepIpDel(); });
  orbTearDown();
}

Orb::Ptr<GuestWatch::Status> VnicCollectionSm::status() const { return in_.esxSm->guestWatchSm()->status(); }

Orb::Ptr<PortGroupWaiters> VnicCollectionSm::portGroupWaiters(Orb::Ptr<GuestWatch::Status const> const& status) const {
  return in_.esxSm->guestWatchSm()->portGroupWaiters(status);
}

Orb::Ptr<VnicPortGroupSm> VnicCollectionSm::portGroupSmIs(VnicPortGroupSm::Inputs const& in) {
  return portGroupSm_.replace(Orb::validPtr(in.vnic.value)->name(), in, [](VnicPortGroupSm& old) { old.vtepIpDel(); });
}

Orb::Ptr<VnicPortGroupSm> VnicCollectionSm::portGroupSmDel(Orb::Name const& name) {
  auto const old = portGroupSm_.del(name);
  if (old) old->vtepIpDel();
  return old;
}

Orb::Ptr<VtepIpResolverSm> VnicCollectionSm::vtepIpResolverSmIs(VtepIpResolverSm::Inputs const& in) {
  return vtepIpResolverSm_.replace(Orb::validPtr(in.vnic.value)->name(), in, Orb::released);
}

Orb::Ptr<VtepIpResolverSm> VnicCollectionSm::vtepIpResolverSmDel(Orb::Name const& name) {
  return endedDel(vtepIpResolverSm_, name);
}

Orb::Ptr<VnicPortGroupSm> VnicCollectionSm::otherOnVtep(VnicPortGroupSm const& self, VtepRole::Ptr const& vtep) const {
  Orb::Ptr<VnicPortGroupSm> found;
  portGroupSm_.forEach(Orb::Ptr<VnicCollectionSm const>(this), [&](VnicPortGroupSm& sm) {
    // The first match wins. A null `vtep` would match machines that wrote nothing, so vtepIpDel
    // returns before asking.
    if (!found && &sm != &self && sm.vtep() == vtep) found = Orb::Ptr<VnicPortGroupSm>(&sm);
  });
  return found;
}

// A vmknic gone, or another object under its name, ends its machine and its resolver. A new machine looks at
// its vmknic at once: a record may come filled.
void VnicCollectionSm::handleVnic(Orb::String8 const& name) {
  GW_TRACE(8, "void GuestWatch::VnicCollectionSm::handleVnic(Orb::String)");
  Orb::Ptr<VmwareVI::Vnic const> const nic = in_.esxHost->vnic(name);
  if (!nic) {
    portGroupSmDel(name);
    vtepIpResolverSmDel(name);
    return;
  }
  GW_TRACE(9, "Found possible VNIC " << name);
  if (auto const held = portGroupSm_(name); held && held->inputs().vnic.value == nic) return;
  vtepIpResolverSmDel(name);
  portGroupSmIs({.vnic = nic, .collectionSm = this})->handlePortGroup();
}

void VnicCollectionSm::handleVnic() {
  GW_TRACE(8, "void GuestWatch::VnicCollectionSm::handleVnic()");
  for (auto it = in_.esxHost->vnicIteratorConst(); it; ++it) handleVnic(it.key());
}

}  // namespace GuestWatch
