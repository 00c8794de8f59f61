#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class PortGroupSm;

// The parent is a plain back pointer: the parent owns this machine.
struct VtepRegistrationSmInputs {
  Orb::Ptr<GuestWatch::PortGroup> portGroup;
  Orb::Ptr<GuestWatch::Status> status;
  PortGroupSm* parent = nullptr;
  bool operator==(VtepRegistrationSmInputs const&) const = default;
};

// Recognises the VMkernel port group VXLAN makes on a distributed switch for its VTEPs (display name
// "vxw-vmknicPg-..."), registers the switch's VTEP role for it once it has a switch reference, and ends.
// Any other display name ends it at once. Its owner, the port group's machine, holds the only reference.
// Another port group replays the name, then the switch reference (the machine may end in between).
class VtepRegistrationSm
    : public Orb::StateMachine<VtepRegistrationSm, VtepRegistrationSmInputs,
                               Orb::Watch<&VtepRegistrationSmInputs::portGroup, GuestWatch::PortGroup::kPgNameAttr,
                                          GuestWatch::PortGroup::kSwitchRefAttr>,
                               Orb::Hold<&VtepRegistrationSmInputs::status>> {
 public:
  using Ptr = Orb::Ptr<VtepRegistrationSm>;
  using StateMachine::StateMachine;
  ~VtepRegistrationSm() override { orbTearDown(); }

  // The watched entry's key in the status; empty without one.
  Orb::Name name() const;

  // The handlers may end the machine: nothing of it is touched after its owner has dropped it.
  void handleInitialized();
  void handlePgName();
  // A switch reference registers without a name test.
  void handleSwitchRef() { registerVtep(); }
  void registerVtep();
};

}  // namespace GuestWatch
