#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace GuestWatch {

class RootSm;

struct ViSessionStatusSmInputs {
  Orb::Ptr<VmwareVI::SessionStatus const> viSessionStatus;
  Orb::Ptr<VmwareVI::ViConfig const> viConfig;
  RootSm* root = nullptr;
  bool operator==(ViSessionStatusSmInputs const&) const = default;
};

// Follows the session state of the first vCenter connection; each change to connected opens the update
// connection ("UpdateThread") and has the root build its poll driver. Another status replays its state.
class ViSessionStatusSm
    : public Orb::StateMachine<
          ViSessionStatusSm, ViSessionStatusSmInputs,
          Orb::Watch<&ViSessionStatusSmInputs::viSessionStatus, VmwareVI::SessionStatus::kSessionStateAttr>> {
 public:
  using Ptr = Orb::Ptr<ViSessionStatusSm>;
  using StateMachine::StateMachine;
  ~ViSessionStatusSm() override { orbTearDown(); }

  void handleSessionState(VmwareVI::SessionStatus const& status);
};

}  // namespace GuestWatch
