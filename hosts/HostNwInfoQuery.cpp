// The periodic host network-information query: the clean-up countdown over the interface-to-host map,
// then one request for every host's neighbour data.
#include "hosts/CleanupIntfStatus.h"
#include "hosts/HostNwInfoSm.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/WebServiceThread.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// The NIC that reported the interface forgets it, unless it already names another one.
void forgetNeighbour(VmwareVI::VI const& vi, VmwareVI::IntfToEsxMap const& entry) {
  auto const host = vi.esxHost(Orb::Name(entry.hostRef()));
  auto const pnic = host ? host->pnic(Orb::Name(entry.vmnicKey())) : nullptr;
  if (!pnic || pnic->peerIntf() != Orb::String8(entry.name())) return;
  pnic->peerIntfIs("");
  pnic->peerDevIdIs("");
}

// The end of the countdown. A member's entries go; a standalone interface keeps its map entry beside an
// empty status entry. Without a status entry (a sweep took it) the map entry goes or stays the same way.
void cleanUp(VmwareVI::VI& vi, Status& status, VmwareVI::VI::IntfToEsxMapIterator& it) {
  Orb::Name const name = it.key();
  auto const entry = status.intfStatus(name);
  GW_TRACE(8, " cleanup Intf " << name << Orb::valueToStrep(entry));
  forgetNeighbour(vi, *it);
  bool member = !it->lagName().empty();
  if (entry) {
    cleanupIntfStatus(Status::Ptr(&status), entry);
    member = !entry->lagName().empty();
    status.intfStatusDel(name);
  }
  if (member) {
    vi.intfToEsxMapDel(it);
    return;
  }
  if (entry) status.intfStatusIs(name);
  it->cleanupIntfStatusIs(false);
}

}  // namespace

void HostNwInfoSm::countDown() {
  for (auto it = in_.vi->intfToEsxMapIterator(); it; ++it) {
    if (!it->cleanupIntfStatus()) continue;
    if (it->cleanupAfter() > 0) {
      it->cleanupAfterIs(static_cast<Orb::U8>(it->cleanupAfter() - 1));
      GW_TRACE(8, "cleanupAfter is  " << static_cast<int>(it->cleanupAfter()));
      continue;
    }
    cleanUp(*in_.vi, *in_.status, it);
  }
}

// The library answers with every host's neighbour data; the agent reads no response of its own.
void HostNwInfoSm::queueQuery() {
  auto const request = VmwareVI::updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
  request->queryAllHostsIs(true);
  request->bridgeMacAddrIs(in_.bridgingConfig->bridgeMacAddr().stringValue());
  in_.soapThread->addWebServiceRequest(request);
}

void HostNwInfoSm::handleTime() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::HostNwInfoSm::handleClock()");
  switch (in_.status->vCenterSessionStatus()->sessionState()) {
    case VmwareVI::kSessionDown:
    case VmwareVI::kSessionUp:
      GW_TRACE(6, "Disconnected from vCenter - skipping query");
      break;
    case VmwareVI::kSessionConnected:
      GW_TRACE(6, "Connected to vCenter - starting query");
      countDown();
      queueQuery();
      break;
    default:
      GW_ASSERT(0 && "Unexpected session state.");
  }
  if (auto& timer = orbWatched<&Inputs::clock>()) timer->timeMinIs(Orb::now() + kQueryPeriod);
}

}  // namespace GuestWatch
