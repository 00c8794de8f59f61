#include "hosts/PnicSm.h"

#include "hosts/UpdateIntfStatus.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

Orb::Name PnicSm::name() const {
  auto const nic = in_.pnic.value;
  return nic ? nic->name() : Orb::Name();
}

void PnicSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::PnicSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
}

void PnicSm::handleMacAddress() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::PnicSm::handleMacAddr()");
  GW_TRACE(9, "mac addr " << in_.pnic->macAddress());
}

void PnicSm::handleConfigId() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::PnicSm::handleConfigId()");
  auto const nic = in_.pnic.value;
  auto const host = in_.esxHost.value;
  GW_TRACE(9, "config Id " << nic->configId());
  auto const map = in_.guestWatchSm->vi()->intfToEsxMap(nic->peerIntf());
  if (!map || Orb::Name(map->hostRef()) != host->name() || Orb::Name(map->vmnicKey()) != nic->name()) return;
  updateIntfStatus(*in_.guestWatchSm.value, host, nic);
}

void PnicSm::doKeepHostName() {
  if (!initialized()) return;
  oldHostNameIs(in_.esxHost->hostName());
}

void PnicSm::handlePeerDevId() {
  GW_TRACE(8, "void GuestWatch::PnicSm::handlePeerDevId()");
  if (!in_.pnic->peerIntf().empty()) handlePeerIntf();
}

void PnicSm::handlePeerIntf() {
  auto const nic = in_.pnic.value;
  auto const host = in_.esxHost.value;
  GW_TRACE(8, "handlePeerIntf : " << host->hostName() << " " << nic->name() << " " << nic->peerIntf());
  if (!initialized()) return;
  auto const map = in_.guestWatchSm->vi()->intfToEsxMap(nic->peerIntf());
  if (!map || Orb::Name(map->hostRef()) != host->name()) return;
  if (nic->peerDevId() != in_.guestWatchSm->bridgingConfig()->bridgeMacAddr().stringValue()) return;
  map->nwInfoRspCntIs(0);
  map->nwInfoReqCntIs(0);
  updateIntfStatus(*in_.guestWatchSm.value, host, nic);
}

// The interface must not go on publishing an uplink (or host) that is gone: it starts afresh, as empty as a
// link that never had a host. One tied to another NIC of the host (a host cabled to two switches with the
// same port names) is that NIC's and stays.
void PnicSm::doDestroy() {
  GW_TRACE(8, "void GuestWatch::PnicSm::doDestroy()");
  auto const nic = in_.pnic.value;
  auto const host = in_.esxHost.value;
  if (!nic || !host) return;
  auto const status = in_.guestWatchSm->status();
  auto const entry = status->intfStatus(nic->peerIntf());
  if (!entry || Orb::Name(entry->hostRef()) != host->name() || Orb::Name(entry->pnicKey()) != nic->name()) return;
  restartIntfStatus(status, entry);
}

}  // namespace GuestWatch
