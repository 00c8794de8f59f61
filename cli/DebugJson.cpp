/*
 * Turns one inventory entity at a time into a debug JSON object, by letting the entity walk its
 * own members through a visitor. The public functions trace the call and then share one template,
 * so they differ in the visitor they hand it: the plain one, one told to leave a member out, or
 * the host's own. Nested collections come back into these functions through the populateDebugJson
 * overloads, which is how a VM's object comes to hold its vNICs' objects.
 */
#include "cli/DebugJson.h"

#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

template <class Entity, class Members>
void populate(JsonBuilder& json, Entity const& entity, Members&& members) {
  // Written before the walk, so that objType and name lead the object whatever members the schema
  // declares.
  addDebugIdentity(json, entity);
  entity.orbVisitMembers(members);
}

// The inherited port groups follow pnic; the VM reference is shown by the VM's vmName.
class HostMembers : public DebugMembers {
 public:
  HostMembers(JsonBuilder& json, VmwareVI::EsxHost const& host) : DebugMembers(json), host_(host) {}

  // Hides the base template rather than overriding it: the walk must be given a HostMembers, not a
  // DebugMembers&, for this one to be chosen.
  template <class Iterator>
  void collection(char const* key, Iterator it) {
    DebugMembers::collection(key, it);
    // The cast hands the port group walk the base visitor, so its collection call does not come
    // back through this function.
    if (std::string_view(key) == "pnic") host_.PortGroupCollection::orbVisitMembers(static_cast<DebugMembers&>(*this));
  }
  // A host without a VM passes an empty text, which keeps the key and shows it as null.
  void ref(char const*, VmwareVI::Vm::PtrConst const& vm) {
    addDebugValue(json_, "vmname", vm ? vm->vmName() : Orb::String8());
  }

 private:
  // Borrowed: the caller's pointer keeps the host alive for the one call in which this visitor
  // exists.
  VmwareVI::EsxHost const& host_;
};

}  // namespace

void populatePortGroupJson(JsonBuilder& json, VmwareVI::PortGroup::PtrConst portGroup) {
  GW_TRACE(5, "void GuestWatch::populatePortGroupJson(GuestWatch::JsonBuilder&, VmwareVI::PortGroup::PtrConst)");
  populate(json, *portGroup, DebugMembers(json));
}

void populateIntfToEsxMapJson(JsonBuilder& json, VmwareVI::IntfToEsxMap::PtrConst entry) {
  GW_TRACE(5, "void GuestWatch::populateIntfToEsxMapJson(GuestWatch::JsonBuilder&, VmwareVI::IntfToEsxMap::PtrConst)");
  populate(json, *entry, DebugMembers(json));
}

void populateDvsJson(JsonBuilder& json, VmwareVI::DVS::PtrConst dvs) {
  GW_TRACE(5, "void GuestWatch::populateDvsJson(GuestWatch::JsonBuilder&, VmwareVI::DVS::PtrConst)");
  populate(json, *dvs, DebugMembers(json));
}

void populatePnicJson(JsonBuilder& json, VmwareVI::Pnic::PtrConst pnic) {
  GW_TRACE(5, "void GuestWatch::populatePnicJson(GuestWatch::JsonBuilder&, VmwareVI::Pnic::PtrConst)");
  populate(json, *pnic, DebugMembers(json));
}

void populateVnicJson(JsonBuilder& json, VmwareVI::Vnic::PtrConst vnic) {
  GW_TRACE(5, "void GuestWatch::populateVnicJson(GuestWatch::JsonBuilder&, VmwareVI::Vnic::PtrConst)");
  populate(json, *vnic, DebugMembers(json));
}

void populateVmJson(JsonBuilder& json, VmwareVI::Vm::PtrConst vm) {
  GW_TRACE(5, "void GuestWatch::populateVmJson(GuestWatch::JsonBuilder&, VmwareVI::Vm::PtrConst)");
  populate(json, *vm, DebugMembers(json, "vmType"));
}

void populateEsxHostJson(JsonBuilder& json, VmwareVI::EsxHost::PtrConst host) {
  GW_TRACE(5, "void GuestWatch::populateEsxHostJson(GuestWatch::JsonBuilder&, VmwareVI::EsxHost::PtrConst)");
  populate(json, *host, HostMembers(json, *host));
}

}  // namespace GuestWatch
