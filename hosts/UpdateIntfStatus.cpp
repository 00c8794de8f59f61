#include "hosts/UpdateIntfStatus.h"

#include "hosts/CleanupIntfStatus.h"
#include "hosts/UpdateHostInfo.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"
#include "vms/VnicSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {
namespace {

// Places the VM entries of every VM on the host under the interfaces that now match them, in the order of
// the session's collection. The index lists the host's machines; one that left the collection or whose VM
// moved meanwhile is passed over, as a walk of the whole collection would.
void placeVmEntriesOfHost(GuestWatchSessSm& guestWatchSessSm, Orb::Name const& hostName) {
  for (auto const& vmSm : guestWatchSessSm.vmSmHostIndex().vmSms(hostName)) {
    auto const vm = vmSm->inputs().vm.value;
    if (!vm || Orb::Name(vm->hostRef()) != hostName || guestWatchSessSm.vmSm(vm->name()) != vmSm) continue;
    for (auto vnic = vmSm->vnicSmIterator(); vnic; ++vnic) vnic->doUpdateVmEntry();
  }
}

}  // namespace

IntfStatus::Ptr restartIntfStatus(Status::Ptr const& status, IntfStatus::Ptr const& entry) {
  Orb::Name const name = entry->name();
  Orb::String8 const lagName = entry->lagName();
  if (!lagName.empty()) cleanupIntfStatus(status, entry);
  status->intfStatusDel(name);
  auto const fresh = status->intfStatusIs(name);
  fresh->lagNameIs(lagName);
  return fresh;
}

void updateIntfStatus(GuestWatchSessSm& guestWatchSessSm, Orb::Ptr<VmwareVI::EsxHost const> const& esxHost,
                      Orb::Ptr<VmwareVI::Pnic const> const& pnic) {
  GW_TRACE(8,
           "void GuestWatch::updateIntfStatus(GuestWatch::GuestWatchSessSm::Ptr, "
           "VmwareVI::EsxHost::PtrConst, VmwareVI::Pnic::PtrConst)");
  Orb::Name const name = pnic->peerIntf();
  auto const status = guestWatchSessSm.status();
  auto entry = status->intfStatus(name);
  if (!entry) return;
  bool const changed = entry->switchId() != pnic->switchId() || Orb::Name(entry->hostRef()) != esxHost->name();
  if (changed) {
    GW_TRACE(8, "cleanup oldvmtable " << entry->switchName() << " " << entry->hostName() << " " << name);
    GW_TRACE(8,
             " " << pnic->switchId() << " " << entry->switchId() << " " << esxHost->name() << " " << entry->hostRef());
    entry = restartIntfStatus(status, entry);
  }
  updateHostInfo(entry, esxHost, pnic);
  if (changed) placeVmEntriesOfHost(guestWatchSessSm, esxHost->name());
  GW_TRACE(8, "Done " << entry->name() << " " << entry->switchName());
}

}  // namespace GuestWatch
