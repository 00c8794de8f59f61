#pragma once

#include "cli/JsonBuilder.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// The objects of the debug documents, one per inventory entity: each fills the empty builder it is given
// with "objType", "name" and the entity's attributes in declaration order. The VM and the host nest their
// collections. The entity is never null.
void populatePortGroupJson(JsonBuilder& json, VmwareVI::PortGroup::PtrConst portGroup);
void populateIntfToEsxMapJson(JsonBuilder& json, VmwareVI::IntfToEsxMap::PtrConst entry);
void populateDvsJson(JsonBuilder& json, VmwareVI::DVS::PtrConst dvs);
void populatePnicJson(JsonBuilder& json, VmwareVI::Pnic::PtrConst pnic);
void populateVnicJson(JsonBuilder& json, VmwareVI::Vnic::PtrConst vnic);
void populateVmJson(JsonBuilder& json, VmwareVI::Vm::PtrConst vm);
void populateEsxHostJson(JsonBuilder& json, VmwareVI::EsxHost::PtrConst host);

}  // namespace GuestWatch
