/*
 * Carries one ESX host's name and datacenter to the status entries tied to it, and runs one child
 * machine per physical NIC. Start-up sets the initialized flag and then builds the two single
 * children; until that flag is set, the host and NIC handlers return at once. Later NIC callbacks
 * add, replace or drop machines by key.
 */
#include "hosts/EsxSm.h"

#include "hosts/UpdateHostInfo.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

Orb::Name EsxSm::name() const {
  auto const host = in_.esxHost.value;
  return host ? host->name() : Orb::Name();
}

void EsxSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::EsxSm::handleInitialized()");
  initializedIs(true);
  portGroupCollectionSmIs({.portGroupCollection = in_.esxHost.value, .guestWatchSm = in_.guestWatchSm.value});
  vnicCollectionSmIs({.esxHost = in_.esxHost.value, .esxSm = this});
}

void EsxSm::handleHostName() {
  if (!initialized()) return;
  auto const host = in_.esxHost.value;
  // A changed datacenter reference also leads here, so the value is worked out anew on every call
  // and then shared by all entries of the loop.
  Orb::String8 const datacenter = datacenterOf(*host);
  for (auto const& it : in_.guestWatchSm->status()->intfStatusIndex().tiedTo({host->name()})) {
    if (Orb::Name(it->hostRef()) != host->name()) continue;
    GW_TRACE(8, "Set hostName " << host->hostName() << " on intf " << it->name());
    it->hostNameIs(host->hostName());
    it->datacenterIs(datacenter);
  }
}

// A NIC replaced by another object under its key replaces its machine, the old one going first.
void EsxSm::handlePnic(Orb::String8 const& key) {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::EsxSm::handlePnic(Orb::String8)( " << key << " )");
  auto const host = in_.esxHost.value;
  auto const nic = host->pnic(key);
  // Arrival and departure come through the same callback, so a key the host no longer has means
  // its machine must go.
  if (!nic) {
    pnicSmDel(key);
    return;
  }
  GW_TRACE(9, "New NIC added  " << key << " for Host " << host->hostName());
  GW_TRACE(9, "pnic key " << nic->name());
  // Calling pnicSmIs here instead would throw Orb::NameInUseException if the key still had a
  // machine on another NIC object.
  pnicSm_.replace<&PnicSm::Inputs::pnic>(key, {host, nic, in_.guestWatchSm}, Orb::released);
}

void EsxSm::handlePnic() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::EsxSm::handlePnic()");
  auto const host = in_.esxHost.value;
  GW_TRACE(9, "NICs added   for Host " << host->hostName());
  for (auto it = host->pnicIteratorConst(); it; ++it) {
    GW_TRACE(9, " PnicSm " << it->name());
    pnicSm_.replace<&PnicSm::Inputs::pnic>(it.key(), {host, it.ptr(), in_.guestWatchSm}, Orb::released);
  }
}

}  // namespace GuestWatch
