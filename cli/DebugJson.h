#pragma once

#include <string_view>

#include "cli/DebugObject.h"
#include "cli/JsonBuilder.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

// The objects of the debug documents, one per inventory entity: each fills the empty builder it is given
// with "objType", "name" and the members the entity's schema declares, in their order. The VM and the host
// nest their collections. The entity is never null.
void populatePortGroupJson(JsonBuilder& json, VmwareVI::PortGroup::PtrConst portGroup);
void populateIntfToEsxMapJson(JsonBuilder& json, VmwareVI::IntfToEsxMap::PtrConst entry);
void populateDvsJson(JsonBuilder& json, VmwareVI::DVS::PtrConst dvs);
void populatePnicJson(JsonBuilder& json, VmwareVI::Pnic::PtrConst pnic);
void populateVnicJson(JsonBuilder& json, VmwareVI::Vnic::PtrConst vnic);
void populateVmJson(JsonBuilder& json, VmwareVI::Vm::PtrConst vm);
void populateEsxHostJson(JsonBuilder& json, VmwareVI::EsxHost::PtrConst host);

// The same objects by the entity's type, for the members of a collection.
inline void populateDebugJson(JsonBuilder& json, VmwareVI::PortGroup::PtrConst e) { populatePortGroupJson(json, e); }
inline void populateDebugJson(JsonBuilder& json, VmwareVI::IntfToEsxMap::PtrConst e) {
  populateIntfToEsxMapJson(json, e);
}
inline void populateDebugJson(JsonBuilder& json, VmwareVI::DVS::PtrConst e) { populateDvsJson(json, e); }
inline void populateDebugJson(JsonBuilder& json, VmwareVI::Pnic::PtrConst e) { populatePnicJson(json, e); }
inline void populateDebugJson(JsonBuilder& json, VmwareVI::Vnic::PtrConst e) { populateVnicJson(json, e); }
inline void populateDebugJson(JsonBuilder& json, VmwareVI::Vm::PtrConst e) { populateVmJson(json, e); }
inline void populateDebugJson(JsonBuilder& json, VmwareVI::EsxHost::PtrConst e) { populateEsxHostJson(json, e); }

// The visitor of an entity's members (orbVisitMembers) that writes them into its debug object: values as
// addDebugValue writes them, collections as nested debug objects, text maps as texts. The member named
// `leftOut`, where one is, is not shown.
class DebugMembers {
 public:
  explicit DebugMembers(JsonBuilder& json, std::string_view leftOut = {}) : json_(json), leftOut_(leftOut) {}

  template <class T>
  void attr(char const* key, T const& value) {
    if (key != leftOut_) addDebugValue(json_, key, value);
  }
  template <class Iterator>
  void collection(char const* key, Iterator it) {
    addDebugObjects(json_, key, it, [](JsonBuilder& json, auto const& member) { populateDebugJson(json, member); });
  }
  template <class Iterator>
  void values(char const* key, Iterator it) {
    addDebugTexts(json_, key, it);
  }

 protected:
  JsonBuilder& json_;

 private:
  std::string_view leftOut_;
};

}  // namespace GuestWatch
