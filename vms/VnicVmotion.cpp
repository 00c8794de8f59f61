/*
 * Carries one vNIC's entries through a migration of its VM. When the flag rises, startVmotion
 * prepares the destination and marks the source; when it falls, the ordinary placement runs again.
 * The two phases share vmotionPg_, the name of the temporary port group, which doCleanupVmotion
 * needs to find and remove what a start made.
 */
#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"
#include "vms/FindPortGroup.h"
#include "vms/PortGroupSm.h"
#include "vms/VmEntryKeys.h"
#include "vms/VnicSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void VnicSm::handleInVmotion() {
  GW_TRACE(8, "void GuestWatch::VnicSm::handleVmotion() : " << in_.vnic->label());
  if (in_.vm->inVmotion()) return startVmotion();
  // Runs after success and failure alike, since placement goes by the host the VM has now. A
  // rebound VM that is not migrating takes this path too.
  doUpdateVmEntry();
  if (in_.vm->vmotionFailed()) GW_TRACE(1, "Vmotion failed for " << in_.vm->vmName());
}

// Marks the entries behind the source host and gives every destination interface a segment of a
// temporary port group with the destination's VLANs, so that they are ready before the VM lands.
void VnicSm::startVmotion() {
  // Every lookup that can end the start comes before the first write, so an early return leaves
  // the status as it was.
  auto const& vm = *in_.vm.value;
  auto const dst = in_.vi->esxHost(vm.vmotionDst());
  if (!dst) {
    GW_TRACE(1, "Cannot find dst. host " << vm.vmotionDst());
    return;
  }
  auto const dstSwitchId = findSwitchId(in_.vnic, dst, in_.vi);
  auto const dstPg = findPortGroup(in_.vnic, dst, in_.vi);
  if (!dstPg) {
    GW_TRACE(1, "Cannot find portgroup " << findPortGroupKey(in_.vnic, dst, in_.vi));
    return;
  }
  auto const src = in_.vi->esxHost(vm.hostRef());
  if (!src) {
    GW_TRACE(8, "current host not set return");
    return;
  }
  auto const srcSwitchId = findSwitchId(in_.vnic, src, in_.vi);
  auto const srcPgKey = findPortGroupKey(in_.vnic, src, in_.vi);
  auto const mac = vmEntryKey(in_.vnic->macAddress());
  if (!mac) return;

  auto const status = in_.guestWatchSm->status();
  // For VM web01 going to esx02 on port group web this gives "web01esx02web" followed by the MAC,
  // which keeps two vNICs of one VM apart. Repeating the same start gives the same name.
  Orb::String8 const tempName(vm.vmName().stringValue() + dst->hostName().stringValue() +
                              dstPg->pgName().stringValue() + in_.vnic->macAddress().stringValue());
  for (auto const& e : status->intfStatusIndex().tiedTo({dst->name(), vm.hostRef()})) {
    if (dstSwitchId.empty() || e->hostRef().empty()) continue;
    // The host and switch tests read e, while segments are written to or read from target, the
    // interface targetIntf picked for it.
    auto const target = targetIntf(*status, e);
    if (!target) continue;
    if (e->switchId() == dstSwitchId && e->hostRef() == Orb::String8(dst->name())) {
      // Only a group with another name is stale. With two destination interfaces the second finds
      // vmotionPg_ equal to tempName; cleaning up regardless would delete the segment just given
      // to the first.
      if (!vmotionPg_.empty() && vmotionPg_ != tempName) doCleanupVmotion();
      // Without the destination's mirror yet the temporary group gets empty VLAN fields.
      auto const mirror = status->portGroup(dstPg->name());
      auto const temp = makePg(status, tempName);
      temp->pgNameIs(tempName);
      temp->trunkIs(mirror && mirror->trunk());
      temp->accessVlanIdIs(mirror ? mirror->accessVlanId() : Orb::String8());
      temp->trunkAllowedVlansIs(mirror ? mirror->trunkAllowedVlans() : Orb::String8());
      vmotionPg_ = tempName;
      target->portGroupSegmentIs(tempName, temp);
    } else if (e->switchId() == srcSwitchId && e->hostRef() == vm.hostRef() && !srcPgKey.empty()) {
      auto const segment = target->portGroupSegment(srcPgKey);
      if (!segment) {
        GW_TRACE(1, "virtual network segment not found: in vmotion");
        continue;
      }
      GW_TRACE(8, "Add VM " << vm.vmName() << " to pg " << srcPgKey);
      auto const entry = segment->vmEntry(*mac);
      if (!entry) {
        GW_TRACE(1, "vmEntry not found: in vmotion");
        continue;
      }
      entry->inVmotionIs(vm.inVmotion());
    }
  }
}

void VnicSm::doCleanupVmotion() {
  GW_TRACE(5, "void GuestWatch::VnicSm::doCleanupVmotion() vmotionPg: " << vmotionPg_);
  if (vmotionPg_.empty()) return;
  auto const status = in_.guestWatchSm->status();
  // The name is cleared last because both removals look things up by it. A second call then
  // returns at the empty check.
  for (auto const& e : status->intfStatusIndex().holdingSegment(vmotionPg_))
    if (e->portGroupSegment(vmotionPg_)) e->portGroupSegmentDel(vmotionPg_);
  status->portGroupDel(vmotionPg_);
  vmotionPg_ = Orb::String8();
}

}  // namespace GuestWatch
