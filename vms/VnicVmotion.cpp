#include "platform/orb/Trace.h"
#include "session/GuestWatchSessSm.h"
#include "vms/FindPortGroup.h"
#include "vms/PortGroupSm.h"
#include "vms/VmEntryKeys.h"
#include "vms/VnicSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void VnicSm::handleVmotion() {
  GW_TRACE(8, "void GuestWatch::VnicSm::handleVmotion() : " << vnic()->label());
  if (vm()->inVmotion()) return startVmotion();
  doUpdateVmEntry();
  if (vm()->vmotionFailed()) GW_TRACE(1, "Vmotion failed for " << vm()->vmName());
}

// Marks the entries behind the source host and gives every destination interface a segment of a
// temporary port group with the destination's VLANs, so that they are ready before the VM lands.
void VnicSm::startVmotion() {
  auto const& vm = *this->vm();
  auto const dst = vi()->esxHost(vm.vmotionDst());
  if (!dst) {
    GW_TRACE(1, "Cannot find dst. host " << vm.vmotionDst());
    return;
  }
  auto const dstSwitchId = findSwitchId(vnic(), dst, vi());
  auto const dstPg = findPortGroup(vnic(), dst, vi());
  if (!dstPg) {
    GW_TRACE(1, "Cannot find portgroup " << findPortGroupKey(vnic(), dst, vi()));
    return;
  }
  auto const src = vi()->esxHost(vm.hostRef());
  if (!src) {
    GW_TRACE(8, "current host not set return");
    return;
  }
  auto const srcSwitchId = findSwitchId(vnic(), src, vi());
  auto const srcPgKey = findPortGroupKey(vnic(), src, vi());
  auto const mac = vmEntryKey(vnic()->macAddress());
  if (!mac) return;

  auto const status = guestWatchSm_->status();
  Orb::String8 const tempName(vm.vmName().stringValue() + dst->hostName().stringValue() +
                              dstPg->pgName().stringValue() + vnic()->macAddress().stringValue());
  for (auto const& e : status->intfStatusIndex().tiedTo({dst->name(), vm.hostRef()})) {
    if (dstSwitchId.empty() || e->hostRef().empty()) continue;
    auto const target = targetIntf(*status, e);
    if (!target) continue;
    if (e->switchId() == dstSwitchId && e->hostRef() == Orb::String8(dst->name())) {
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
  auto const status = guestWatchSm_->status();
  for (auto const& e : status->intfStatusIndex().holdingSegment(vmotionPg_))
    if (e->portGroupSegment(vmotionPg_)) e->portGroupSegmentDel(vmotionPg_);
  status->portGroupDel(vmotionPg_);
  vmotionPg_ = Orb::String8();
}

}  // namespace GuestWatch
