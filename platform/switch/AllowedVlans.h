#pragma once

#include "platform/switch/SwitchBridgingInput.h"

namespace Bridging::Input {

// The per-interface allowed-VLAN input of the bridging service, under its registered type name, with the
// writers its users call by interface id.
class AllowedVlans : public AllowedVlansModel {
 public:
  using Ptr = Orb::Ptr<AllowedVlans>;
  using PtrConst = Orb::Ptr<AllowedVlans const>;

  using AllowedVlansModel::AllowedVlansModel;
  ~AllowedVlans() override;

  // Writes the interface's range text; the text it already has changes nothing.
  void vlansByIntfIdIs(Lan::IntfId const& id, Orb::String8 const& text) { vlansIs(id, text); }
  // Removes the interface's entry and returns its text; "" when there was none.
  Orb::String8 vlansByIntfIdDel(Lan::IntfId const& id) { return vlansDel(id); }

  char const* orbTypeName() const override;
};

}  // namespace Bridging::Input
