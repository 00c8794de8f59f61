#include "hosts/HostNwInfoSm.h"

#include "platform/orb/Trace.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void HostNwInfoSm::handleIntfNames(Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleCdpIntfNames( " << id.name() << " )");
  handleCdpConfigOrIntfStatus(Ptr(this), id);
}

void HostNwInfoSm::handleEthIntfStatus(Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleEthIntfStatus( " << id.name() << " )");
  handleCdpConfigOrIntfStatus(Ptr(this), id);
}

void HostNwInfoSm::handleLagNames(Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleCdpLagNames( " << id.name() << " )");
  handleCdpConfigOrLagIntfStatus(Ptr(this), id);
}

void HostNwInfoSm::handleEthLagIntfStatus(Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleEthLagIntfStatus( " << id.name() << " )");
  handleCdpConfigOrLagIntfStatus(Ptr(this), id);
}

void HostNwInfoSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::HostNwInfoSm::handleInitialized()");
  initializedIs(true);
  handleIntfNames();
  handleLagNames();
  GW_TRACE(8, "Done initializing");
}

VmwareVI::IntfToEsxMap::Ptr HostNwInfoSm::doCreateIntfToEsxMap(Orb::String8 const& intfName) {
  GW_TRACE(8, "VmwareVI::IntfToEsxMap::Ptr GuestWatch::HostNwInfoSm::doCreateIntfToEsxMap(Orb::String8)( " << intfName
                                                                                                           << " )");
  // The next response then arrives as a change and the NIC's match runs afresh.
  Orb::String8 const bridge = in_.bridgingConfig->bridgeMacAddr().stringValue();
  for (auto host = in_.vi->esxHostIterator(); host; ++host) {
    for (auto pnic = host->pnicIterator(); pnic; ++pnic) {
      if (pnic->peerDevId() != bridge || pnic->peerIntf() != intfName) continue;
      pnic->peerDevIdIs("");
      pnic->peerIntfIs("");
    }
  }
  auto const entry = in_.vi->intfToEsxMapIs(intfName);
  entry->lagNameIs("");
  entry->hostRefIs("");
  entry->cleanupIntfStatusIs(false);
  entry->vmnicKeyIs("");
  entry->nwInfoRspCntIs(0);
  entry->nwInfoReqCntIs(0);
  entry->cleanupAfterIs(0);
  return entry;
}

}  // namespace GuestWatch
