/*
 * Keeps the VM entries of a vNIC in the status: which interface and port-group segment its MAC
 * address hangs under. doUpdateVmEntry resolves host, MAC, switch and port group, clears the old
 * entries after a move and then writes one under every matching interface. doDeleteVmEntry goes by
 * the MAC alone and finds the entries wherever they hang. The previous host, port-group key and
 * MAC text are remembered between runs, since they decide when old entries must go.
 */
#include "common/EventLogCatalogue.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"
#include "vms/FindPortGroup.h"
#include "vms/VmEntryKeys.h"
#include "vms/VnicSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// Only the field that fits the mode counts: a trunk with no allowed VLANs gives "native" even when
// its access VLAN is "100".
Orb::String8 vlanText(PortGroup const& pg) {
  auto const& text = pg.trunk() ? pg.trunkAllowedVlans() : pg.accessVlanId();
  return text.empty() ? Orb::String8("native") : text;
}

// One addition or removal message; `intf` is the interface the message names.
void logVmEntry(char const* message, VmwareVI::Vm const& vm, VmwareVI::Vnic const& vnic, Orb::String8 const& mac,
                PortGroup const& pg, IntfStatus const& intf) {
  Orb::log(eventLog(message), vm.vmName(), vnic.label(), mac, pg.pgName(), vlanText(pg), intf.switchName(),
           intf.hostName(), intf.datacenter(), Orb::String8(intf.name()));
}

}  // namespace

void VnicSm::doUpdateVmEntry() {
  auto const& vm = *in_.vm.value;
  auto const& vnic = *in_.vnic.value;
  GW_TRACE(8, "void GuestWatch::VnicSm::doUpdateVmEntry() : " << vm.vmName() << "/" << vnic.label());
  auto const host = in_.vi->esxHost(vm.hostRef());
  // Leaving here keeps the old entries and the remembered host, so the move is still noticed once
  // the host is known.
  if (!host) {
    GW_TRACE(8, "host not set return");
    return;
  }
  auto const mac = vmEntryKey(vnic.macAddress());
  if (!mac) return;
  auto const switchId = findSwitchId(in_.vnic, host, in_.vi);
  auto const pgKey = findPortGroupKey(in_.vnic, host, in_.vi);
  // The first run has no previous host and removes nothing. Removal must precede the writing
  // below, because it goes by MAC and would take the new entries too.
  if (prevHost_ && (pgKey != prevPgKey_ || host != prevHost_)) doDeleteVmEntry(vnic.macAddress());
  prevPgKey_ = pgKey;
  prevHost_ = host;

  if (!pgKey.empty() && !switchId.empty()) {
    auto const status = in_.guestWatchSm->status();
    for (auto const& e : status->intfStatusIndex().tiedTo({vm.hostRef()})) {
      if (e->switchId() != switchId || e->hostRef() != vm.hostRef()) continue;
      auto const target = targetIntf(*status, e);
      if (!target) continue;
      // Without a published port group the segment takes it from a later run, and no message goes out.
      auto const pg = status->portGroup(pgKey);
      auto const segment = target->portGroupSegmentIs(pgKey, pg);
      GW_TRACE(8, "Add VM " << vm.vmName() << " to pg " << pgKey);
      auto const entry = segment->vmEntryIs(*mac, vm.vmName());
      entry->vmRefIs(Orb::String8(vm.name()));
      entry->vnicNameIs(vnic.label());
      entry->poweredOnIs(vm.powerState());
      entry->inVmotionIs(vm.inVmotion());
      entry->vmTypeIs(vm.vmType());
      entry->ftStatusIs(ftStatusOf(vm.ftStatus()));
      // Members of one port-channel share a single entry, which lists each of them; the message
      // names the member as well.
      if (!e->lagName().empty()) entry->intfIs(Orb::String8(e->name()), true);
      if (pg) logVmEntry("GUESTWATCHSESS_ADD_VMENTRY", vm, vnic, vnic.macAddress(), *pg, *e);
      in_.guestWatchSm->setTrigger();
    }
  }
  if (!vmotionPg_.empty()) doCleanupVmotion();
}

void VnicSm::doDeleteVmEntry(Orb::String8 const& strMacAddress) {
  GW_TRACE(8, "void GuestWatch::VnicSm::doDeleteVmEntry(Orb::String8)");
  auto const mac = vmEntryKey(strMacAddress);
  if (!mac) return;
  auto const& vm = *in_.vm.value;
  for (auto const& e : in_.guestWatchSm->status()->intfStatusIndex().holding(*mac)) {
    for (auto s = e->portGroupSegmentIterator(); s; ++s) {
      if (!s->vmEntry(*mac)) continue;
      // A segment without a port group loses its entry without a message, but the trigger is still
      // set.
      if (auto const& pg = s->portGroup())
        logVmEntry("GUESTWATCHSESS_DEL_VMENTRY", vm, *in_.vnic.value, strMacAddress, *pg, *e);
      GW_TRACE(8, "Del VM " << vm.vmName() << " from pg " << s.key());
      GW_TRACE(8, " Delete mac Addr " << strMacAddress << " from " << s.key() << " " << e->name());
      s->vmEntryDel(*mac);
      in_.guestWatchSm->setTrigger();
      // Entries of other vNICs keep the segment.
      if (s->vmEntrys() != 0) continue;
      GW_TRACE(8, "Delete PortGroup " << s.key() << " from intf " << e->name());
      e->portGroupSegmentDel(s);
    }
  }
}

// A temporary port group of a move still under way goes with the machine.
void VnicSm::doDestroy() {
  GW_TRACE(8, "void GuestWatch::VnicSm::doDestroy()");
  if (!vmotionPg_.empty()) doCleanupVmotion();
  doDeleteVmEntry(in_.vnic->macAddress());
}

void VnicSm::handleMacAddress() {
  if (!initialized()) return;
  GW_TRACE(8, "void GuestWatch::VnicSm::handleMacAddr()");
  auto const& mac = in_.vnic->macAddress();
  GW_TRACE(9, "mac addr " << mac);
  if (!prevMacAddress_.empty()) {
    GW_TRACE(8, "Mac address changed from " << prevMacAddress_ << " " << mac);
    // The vNIC already holds the new address, so the old one has to come from the remembered text.
    doDeleteVmEntry(prevMacAddress_);
  }
  prevMacAddress_ = mac;
}

}  // namespace GuestWatch
