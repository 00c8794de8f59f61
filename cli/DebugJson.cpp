/*
 * Turns inventory entities into JSON objects for the debug documents. Each entity without
 * collections is written as one chain of adds on the caller's builder, and the order of the calls
 * is the order of the keys in the text, so moving a line changes the output. The VM and the host
 * also nest collections by handing an iterator and the nested entity's own function to a helper,
 * so a vNIC has the same keys under a VM, under a host or alone. Nothing is kept between calls,
 * and the entities are only read.
 */
#include "cli/DebugJson.h"

#include "cli/DebugObject.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

void populatePortGroupJson(JsonBuilder& json, VmwareVI::PortGroup::PtrConst portGroup) {
  GW_TRACE(5, "void GuestWatch::populatePortGroupJson(GuestWatch::JsonBuilder&, VmwareVI::PortGroup::PtrConst)");
  // The two VLAN attributes differ in type: on VLAN 100, vlanId comes out as the number 100 and
  // accessVlanId as the text "100". An empty trunk list becomes null, not an empty string.
  DebugObject(json, *portGroup)
      .add("pgName", portGroup->pgName())
      .add("vlanId", portGroup->vlanId())
      .add("accessVlanId", portGroup->accessVlanId())
      .add("switchRef", portGroup->switchRef())
      .add("trunk", portGroup->trunk())
      .add("trunkAllowedVlans", portGroup->trunkAllowedVlans())
      .add("sVlanId", portGroup->sVlanId())
      .add("eVlanId", portGroup->eVlanId())
      .add("active", portGroup->active());
}

void populateIntfToEsxMapJson(JsonBuilder& json, VmwareVI::IntfToEsxMap::PtrConst entry) {
  GW_TRACE(5, "void GuestWatch::populateIntfToEsxMapJson(GuestWatch::JsonBuilder&, VmwareVI::IntfToEsxMap::PtrConst)");
  // cleanupAfter and the two nwInfo counters are small unsigned integers and must come out as
  // numbers: 255 stays 255, neither a character nor -1.
  DebugObject(json, *entry)
      .add("lagName", entry->lagName())
      .add("cleanupIntfStatus", entry->cleanupIntfStatus())
      .add("cleanupAfter", entry->cleanupAfter())
      .add("hostRef", entry->hostRef())
      .add("vmnicKey", entry->vmnicKey())
      .add("linkUp", entry->linkUp())
      .add("nwInfoRspCnt", entry->nwInfoRspCnt())
      .add("nwInfoReqCnt", entry->nwInfoReqCnt());
}

void populateDvsJson(JsonBuilder& json, VmwareVI::DVS::PtrConst dvs) {
  GW_TRACE(5, "void GuestWatch::populateDvsJson(GuestWatch::JsonBuilder&, VmwareVI::DVS::PtrConst)");
  DebugObject(json, *dvs).add("uuId", dvs->uuId()).add("dvsName", dvs->dvsName());
}

void populatePnicJson(JsonBuilder& json, VmwareVI::Pnic::PtrConst pnic) {
  GW_TRACE(5, "void GuestWatch::populatePnicJson(GuestWatch::JsonBuilder&, VmwareVI::Pnic::PtrConst)");
  // stats goes out as one string holding the whole counter record, not as a nested object. An
  // enumeration value that has no text gives null, so the key stays present.
  DebugObject(json, *pnic)
      .add("pnicId", pnic->pnicId())
      .add("macAddress", pnic->macAddress())
      .add("uplinkPortKey", pnic->uplinkPortKey())
      .add("switchId", pnic->switchId())
      .add("dvsName", pnic->dvsName())
      .add("label", pnic->label())
      .add("uplinkName", pnic->uplinkName())
      .add("deviceName", pnic->deviceName())
      .add("duplex", pnic->duplex())
      .add("speed", pnic->speed())
      .add("mtu", pnic->mtu())
      .add("peerIntf", pnic->peerIntf())
      .add("peerDevId", pnic->peerDevId())
      .add("peerMgmtAddr", pnic->peerMgmtAddr())
      .add("peerSysName", pnic->peerSysName())
      .add("vendor", pnic->vendor())
      .add("model", pnic->model())
      .add("active", pnic->active())
      .add("configId", pnic->configId())
      .add("stats", pnic->stats())
      .add("counterRefreshTime", pnic->counterRefreshTime())
      .add("operStatus", pnic->operStatus())
      .add("linkStatus", pnic->linkStatus());
}

void populateVnicJson(JsonBuilder& json, VmwareVI::Vnic::PtrConst vnic) {
  GW_TRACE(5, "void GuestWatch::populateVnicJson(GuestWatch::JsonBuilder&, VmwareVI::Vnic::PtrConst)");
  DebugObject(json, *vnic)
      .add("macAddress", vnic->macAddress())
      .add("ipAddrWithMask", vnic->ipAddrWithMask())
      .add("portKey", vnic->portKey())
      .add("dvsName", vnic->dvsName())
      .add("switchId", vnic->switchId())
      .add("label", vnic->label())
      .add("portGroup", vnic->portGroup())
      .add("vmotionPg", vnic->vmotionPg())
      .add("active", vnic->active())
      .add("configId", vnic->configId())
      .add("stats", vnic->stats())
      .add("counterRefreshTime", vnic->counterRefreshTime())
      .add("operStatus", vnic->operStatus())
      .add("linkStatus", vnic->linkStatus())
      .add("mtu", vnic->mtu())
      .add("vnicType", vnic->vnicType());
}

// vmType is left out.
void populateVmJson(JsonBuilder& json, VmwareVI::Vm::PtrConst vm) {
  GW_TRACE(5, "void GuestWatch::populateVmJson(GuestWatch::JsonBuilder&, VmwareVI::Vm::PtrConst)");
  DebugObject(json, *vm)
      .add("vmName", vm->vmName())
      .add("hostRef", vm->hostRef())
      .add("hostName", vm->hostName())
      .add("ftStatus", vm->ftStatus())
      .add("vmotionDst", vm->vmotionDst())
      .add("inVmotion", vm->inVmotion())
      .add("vmotionFailed", vm->vmotionFailed())
      .add("powerState", vm->powerState());
  // Comes after the chain, so "vnic" is the last key. A VM without vNICs still gets the key, with
  // an empty object.
  addDebugObjects(json, "vnic", "vnic id: ", vm->vnicIteratorConst(), populateVnicJson);
}

// The collections follow serviceTag, the inherited port groups among them; the VM reference is shown by
// the VM's vmName.
void populateEsxHostJson(JsonBuilder& json, VmwareVI::EsxHost::PtrConst host) {
  GW_TRACE(5, "void GuestWatch::populateEsxHostJson(GuestWatch::JsonBuilder&, VmwareVI::EsxHost::PtrConst)");
  // Named, unlike the temporaries in the functions above, because two more attributes are added to
  // the same object after the collections.
  DebugObject object(json, *host);
  object.add("hostId", host->hostId())
      .add("hostName", host->hostName())
      .add("networkId", host->networkId())
      .add("dcRef", host->dcRef())
      .add("parentRef", host->parentRef())
      .add("cpuDescription", host->cpuDescription())
      .add("numCpus", host->numCpus())
      .add("numCores", host->numCores())
      .add("vendor", host->vendor())
      .add("model", host->model())
      .add("serviceTag", host->serviceTag());
  addDebugObjects(json, "pnic", "pnic id: ", host->pnicIteratorConst(), populatePnicJson);
  addDebugObjects(json, "portGroup", "portgroup id: ", host->portGroupIteratorConst(), populatePortGroupJson);
  addDebugObjects(json, "vnic", "vnic id: ", host->vnicIteratorConst(), populateVnicJson);
  // The virtual switches are plain texts, not entities, so each id maps straight to its name, or
  // to null when the name is empty.
  addDebugTexts(json, "vswitch", "vswitch id: ", host->vswitchIteratorConst());
  // A host need not have a VM. The empty text standing in for a missing one comes out as null, the
  // same as for a VM whose name is empty. The pnicId here is the host's own attribute, not one
  // from the "pnic" collection.
  object.add("vmname", host->vm() ? host->vm()->vmName() : Orb::String8()).add("pnicId", host->pnicId());
}

}  // namespace GuestWatch
