#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The back pointer does not own the session: the session's destructor takes its children down.
struct DVSSmInputs {
  Orb::Input<"dvs", Orb::Ptr<VmwareVI::DVS const>> dvs;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  bool operator==(DVSSmInputs const&) const = default;
};

// The state machine of one distributed switch of the inventory: carries the switch's new display name into
// the interface entries behind it. Another switch renames by it.
class DVSSm : public Orb::StateMachine<DVSSm, DVSSmInputs, Orb::Watch<&DVSSmInputs::dvs, VmwareVI::DVS::kDvsNameAttr>> {
 public:
  using Ptr = Orb::Ptr<DVSSm>;
  using StateMachine::StateMachine;
  ~DVSSm() override { orbTearDown(); }

  // The machine's key in the session: its switch's key; empty without a switch.
  Orb::Name name() const;

  // Renames nothing: the interfaces keep the name they were given until the switch's next rename.
  void handleInitialized();
  void handleDvsName(VmwareVI::DVS const& dvs);
};

inline DVSSm::Ptr dVSSmFactory(DVSSm::Inputs const& in) { return Orb::make<DVSSm>(in); }

}  // namespace GuestWatch
