/*
 * Follows one Ethernet interface and edits two entries under its name, one in the
 * interface-to-host map and one in the status. Start-up goes through the forwarding-model handler,
 * which makes both entries for a standalone interface or drops a member's unlabelled ones. Link
 * changes then touch the map entry only: up renews it and runs the owner's time handler, down
 * marks it for later clean-up.
 */
#include "hosts/EthIntfStatusSm.h"

#include "hosts/CleanupIntfStatus.h"
#include "hosts/HostNwInfoSm.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

bool EthIntfStatusSm::lagMember() const {
  return in_.intfStatus->forwardingModel() == Interface::IntfForwardingModel::lagMember;
}

void EthIntfStatusSm::handleLinkStatus() {
  GW_TRACE(8, "void GuestWatch::EthIntfStatusSm::handleLinkStatus()");
  if (!in_.parent->initialized() || lagMember()) return;
  if (in_.intfStatus->linkStatus() == Interface::LinkStatus::up) {
    GW_TRACE(8, name() << " Up");
    // An entry that already exists is reset in place, with its host reference emptied and its
    // count back at 0, before the time handler runs.
    in_.parent->doCreateIntfToEsxMap(name());
    in_.parent->handleTime();
    return;
  }
  GW_TRACE(8, name() << " down. Set flag to delete intfStatus");
  // The query's countdown cleans up at the fifth run that finds the flag.
  if (auto const entry = in_.parent->inputs().vi->intfToEsxMap(name())) {
    entry->cleanupIntfStatusIs(true);
    entry->cleanupAfterIs(4);
  }
}

void EthIntfStatusSm::handleForwardingModel() {
  GW_TRACE(8, "void GuestWatch::EthIntfStatusSm::handleForwardingModel()( " << name() << " )");
  auto const& vi = in_.parent->inputs().vi;
  auto const& status = in_.parent->inputs().status;
  // Entries labelled with a port-channel belong to its watcher.
  if (lagMember()) {
    // A label means the port-channel's watcher has already taken the member in, so deleting here
    // would undo its work. The map and status entries are tested separately because either may be
    // missing.
    if (auto const entry = vi->intfToEsxMap(name()); entry && entry->lagName().empty()) {
      GW_TRACE(8, "Delete " << name() << " intfToEsxMap ");
      vi->intfToEsxMapDel(name());
    }
    if (auto const entry = status->intfStatus(name()); entry && entry->lagName().empty()) {
      status->intfStatusDel(name());
      GW_TRACE(8, "Delete " << name() << " intfStatus ");
    }
    return;
  }
  // Deleting first keeps an old label, host data or pending clean-up flag out of the entry made
  // next.
  vi->intfToEsxMapDel(name());
  in_.parent->doCreateIntfToEsxMap(name());
  auto const entry = status->intfStatusIs(name());
  if (entry->lagName().empty()) return;
  GW_TRACE(8, "Delete " << name() << " intfStatus in lag  " << entry->lagName());
  // This has to run before the deletion, because the member's label leads to the port-channel
  // whose VM entries are cleaned.
  cleanupIntfStatus(status, entry);
  status->intfStatusDel(name());
  status->intfStatusIs(name());
}

void EthIntfStatusSm::doDestroy() {
  GW_TRACE(5, "void GuestWatch::EthIntfStatusSm::doDestroy()" << name());
  if (lagMember()) return;
  auto const& vi = in_.parent->inputs().vi;
  for (auto it = vi->intfToEsxMapIteratorConst(); it; ++it) {
    GW_TRACE(6, "Key: " << it.key());
    GW_TRACE(6, "Value: " << it->name());
    GW_TRACE(6, "   lagname : " << it->lagName());
    GW_TRACE(6, "   hostRef : " << it->hostRef());
    GW_TRACE(6, "   vmnicKey : " << it->vmnicKey());
  }
  GW_TRACE(6, "IntfName: " << name());
  auto const entry = vi->intfToEsxMap(name());
  // The map entry's label decides about both entries, so without a map entry the status entry
  // stays as well.
  if (!entry) return;
  GW_TRACE(6, "Key: " << entry->name());
  GW_TRACE(6, "lagName: " << entry->lagName());
  // The label counts even when the forwarding model already says standalone.
  if (!entry->lagName().empty()) return;
  GW_TRACE(6, "deleting: " << name());
  vi->intfToEsxMapDel(name());
  in_.parent->inputs().status->intfStatusDel(name());
}

}  // namespace GuestWatch
