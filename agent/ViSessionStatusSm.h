#pragma once

#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/orb/Reactor.h"

namespace GuestWatch {

class RootSm;

// Follows the session state of the first vCenter connection; each change to connected opens the update
// connection ("UpdateThread") and has the root build its poll driver. Itself the reactor on that status.
class ViSessionStatusSm : public Orb::Reactor<ViSessionStatusSm, VmwareVI::SessionStatus::NotifieeConst> {
 public:
  using Ptr = Orb::Ptr<ViSessionStatusSm>;

  // Binds to `notifier` without running a handler.
  ViSessionStatusSm(Orb::Ptr<VmwareVI::SessionStatus const> const& notifier,
                    Orb::Ptr<VmwareVI::ViConfig const> const& viConfig, RootSm* root);
  ~ViSessionStatusSm() override;

  Orb::Ptr<VmwareVI::SessionStatus const> viSessionStatus() const { return notifier(); }
  Orb::Ptr<VmwareVI::ViConfig const> const& viConfig() const { return viConfig_; }
  RootSm* root() const { return root_; }

  void handleSessionState(VmwareVI::SessionState sessionState);

  void onSessionState() override;

 protected:
  void orbReplay() override;

 private:
  Orb::Ptr<VmwareVI::ViConfig const> viConfig_;
  RootSm* root_;
};

}  // namespace GuestWatch
