#include "cli/ShowAllSnapshot.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "hosts/UpdateHostInfo.h"
#include "platform/orb/Trace.h"
#include "vms/FindPortGroup.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// The neighbour's system name with its management address in parentheses; the device id when both are empty.
Orb::Name switchKey(VmwareVI::Pnic const& pnic) {
  std::string key = pnic.peerSysName();
  if (!pnic.peerMgmtAddr().empty()) key += "(" + pnic.peerMgmtAddr().stringValue() + ")";
  return key.empty() ? Orb::Name(pnic.peerDevId()) : Orb::Name(key);
}

// The inventory's VMs by the host they run on, each host's in inventory order: a NIC's walk visits only the
// VMs its host runs, the only ones the selection can take.
using VmsByHost = std::unordered_map<std::string, std::vector<VmwareVI::Vm::PtrConst>>;

VmsByHost vmsByHost(VmwareVI::VI const& vi) {
  VmsByHost byHost;
  for (auto it = vi.vmIteratorConst(); it; ++it) byHost[it->hostRef()].push_back(it.ptr());
  return byHost;
}

class SnapshotBuilder {
 public:
  SnapshotBuilder(VmwareVI::VI::PtrConst const& vi, Status const& status, Lan::EthAddr const& macFilter)
      : vi_(vi), status_(status), macFilter_(macFilter), vmsByHost_(vmsByHost(*vi)) {}

  StatusAll::Ptr build() {
    for (auto host = vi_->esxHostIteratorConst(); host; ++host) {
      GW_TRACE(9, "Processing host" << host->hostName());
      for (auto pnic = host->pnicIteratorConst(); pnic; ++pnic) {
        GW_TRACE(9, "Processing pnic" << pnic.key());
        if (pnic->peerDevId().empty() || pnic->peerIntf().empty()) continue;
        addPnic(host.ptr(), pnic.ptr());
      }
    }
    return snapshot_;
  }

 private:
  void addPnic(VmwareVI::EsxHost::PtrConst const& host, VmwareVI::Pnic::PtrConst const& pnic) {
    Orb::Name const key = switchKey(*pnic);
    Status::Ptr status = snapshot_->status(key);
    if (!status) {
      status = Orb::make<Status>(key);
      snapshot_->statusIs(status);
    }
    IntfStatus::Ptr const intf = status->intfStatusIs(pnic->peerIntf());
    updateHostInfo(intf, host, pnic);
    if (intf->hostRef().empty() || intf->switchId().empty()) return;
    auto const vms = vmsByHost_.find(intf->hostRef());
    if (vms == vmsByHost_.end()) return;
    for (auto const& vm : vms->second) {
      GW_TRACE(9, "Processing vm " << vm->vmName());
      for (auto vnic = vm->vnicIteratorConst(); vnic; ++vnic) {
        GW_TRACE(9, "Processing VNIC " << vnic.key());
        addVnic(intf, host, vm, vnic.ptr());
      }
    }
  }

  void addVnic(IntfStatus::Ptr const& intf, VmwareVI::EsxHost::PtrConst const& host, VmwareVI::Vm::PtrConst const& vm,
               VmwareVI::Vnic::PtrConst const& vnic) {
    if (findSwitchId(vnic, host, vi_) != intf->switchId()) return;
    Orb::String8 const pgKey = findPortGroupKey(vnic, host, vi_);
    if (pgKey.empty()) return;
    PortGroup::PtrConst const portGroup = status_.portGroup(pgKey);
    if (!portGroup) return;
    PortGroupSegment::Ptr const segment = intf->portGroupSegmentIs(pgKey, portGroup);
    Lan::EthAddr mac;
    mac.stringValueIs(vnic->macAddress());
    if (macFilter_.isZero() || mac == macFilter_) addVmEntry(segment, mac, vm, vnic);
  }

  VmwareVI::VI::PtrConst const& vi_;
  Status const& status_;
  Lan::EthAddr const& macFilter_;
  VmsByHost const vmsByHost_;
  StatusAll::Ptr const snapshot_ = statusAllFactory("All");
};

}  // namespace

void addVmEntry(PortGroupSegment::Ptr const& segment, Lan::EthAddr const& mac, VmwareVI::Vm::PtrConst const& vm,
                VmwareVI::Vnic::PtrConst const& vnic) {
  // An entry keeps the name it was made with: a clone under the same MAC takes the entry over whole.
  if (auto const held = segment->vmEntry(mac); held && held->vmName() != vm->vmName()) segment->vmEntryDel(mac);
  VmEntry::Ptr const entry = segment->vmEntryIs(mac, vm->vmName());
  entry->vmRefIs(vm->name());
  entry->vnicNameIs(vnic->label());
  entry->poweredOnIs(vm->powerState());
  entry->inVmotionIs(vm->inVmotion());
  entry->vmTypeIs(vm->vmType());
  entry->ftStatusIs(ftStatusOf(vm->ftStatus()));
}

StatusAll::Ptr statusAllOf(VmwareVI::VI::PtrConst const& vi, Status const& status, Lan::EthAddr const& macFilter) {
  return SnapshotBuilder(vi, status, macFilter).build();
}

}  // namespace GuestWatch
