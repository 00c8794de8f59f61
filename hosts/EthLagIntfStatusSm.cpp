#include "hosts/EthLagIntfStatusSm.h"

#include "hosts/CleanupIntfStatus.h"
#include "hosts/HostNwInfoSm.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

// The members are taken in here, each with its immediate query; the loop's replay of the member collection,
// which would run them all again, is dropped.
void EthLagIntfStatusSm::handleInitialized() {
  in_.parent->inputs().status->intfStatusIs(name());
  handleMember();
  if (auto& reactor = orbWatched<&Inputs::ethLagIntfStatus>()) reactor->orbReplayTaken();
}

void EthLagIntfStatusSm::handleMember() {
  for (auto it = in_.ethLagIntfStatus->memberIteratorConst(); it; ++it) handleMember(it.key());
}

void EthLagIntfStatusSm::handleMember(Lan::IntfId const& id) {
  Orb::Name const member = id.name();
  GW_TRACE(8, "void GuestWatch::EthLagIntfStatusSm::handleMember(Lan::IntfId)( " << member << " )");
  if (member.stringValue().starts_with("PeerEthernet")) return;
  if (in_.ethLagIntfStatus->member(id))
    memberJoined(member);
  else
    memberLeft(id);
  in_.parent->handleTime();
}

void EthLagIntfStatusSm::memberJoined(Orb::Name const& member) {
  in_.parent->doCreateIntfToEsxMap(member)->lagNameIs(name());
  auto const& status = in_.parent->inputs().status;
  auto entry = status->intfStatus(member);
  if (entry && !entry->lagName().empty()) {
    if (entry->lagName() != Orb::String8(name())) cleanupIntfStatus(status, entry);
  } else {
    // A standalone interface's entry, host data and segments included, is no member's.
    GW_TRACE(8, "Delete non-lag intfStatus " << member);
    status->intfStatusDel(member);
    GW_TRACE(8, "Create lag member intfStatus " << member);
    entry = status->intfStatusIs(member);
  }
  entry->lagNameIs(name());
}

// A member its own Ethernet watcher follows (enabled, no longer a member) is left to that watcher.
void EthLagIntfStatusSm::memberLeft(Lan::IntfId const& id) {
  auto const entry = in_.parent->inputs().vi->intfToEsxMap(id.name());
  auto const own = in_.parent->inputs().ethPhyIntfStatusDir->intfStatus(id);
  bool const stillMember = own && own->forwardingModel() == Interface::IntfForwardingModel::lagMember;
  if (in_.parent->inputs().cdpConfig->intfNames(id) && !stillMember) return;
  GW_TRACE(8, "Set flag to delete intfStatus for member  " << id.name() << " in " << name());
  if (!entry) return;
  // With the link up the count stays 0: the immediate query cleans up.
  if (own && own->linkStatus() == Interface::LinkStatus::down) entry->cleanupAfterIs(4);
  entry->cleanupIntfStatusIs(true);
}

void EthLagIntfStatusSm::doDestroy() {
  GW_TRACE(8, "void GuestWatch::EthLagIntfStatusSm::doDestroy()");
  auto const& vi = in_.parent->inputs().vi;
  auto const& status = in_.parent->inputs().status;
  auto const cdp = in_.parent->inputs().cdpConfig;
  for (auto it = in_.ethLagIntfStatus->memberIteratorConst(); it; ++it) {
    if (cdp->intfNames(it.key())) continue;
    vi->intfToEsxMapDel(it.key().name());
    status->intfStatusDel(it.key().name());
  }
  Orb::String8 const lagName = name();
  for (auto it = status->intfStatusIterator(); it; ++it) {
    if (auto const entry = vi->intfToEsxMap(it.key()); entry && entry->lagName() == lagName)
      vi->intfToEsxMapDel(it.key());
    if (it->lagName() == lagName) status->intfStatusDel(it);
  }
  status->intfStatusDel(name());
}

}  // namespace GuestWatch
