#pragma once

#include "platform/orb/Reactor.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace GuestWatch {

class RootSm;

// Follows the session state of the first vCenter connection; each change to connected opens the update
// connection ("UpdateThread") and has the root build its poll driver. Itself the reactor on that status.
class ViSessionStatusSm : public Orb::Reactor<ViSessionStatusSm, VmwareVI::SessionStatus::NotifieeConst> {
 public:
  using Ptr = Orb::Ptr<ViSessionStatusSm>;

  struct Inputs {
    Orb::Ptr<VmwareVI::SessionStatus const> viSessionStatus;
    Orb::Ptr<VmwareVI::ViConfig const> viConfig;
    RootSm* root = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  // Binds to the session status without running a handler.
  explicit ViSessionStatusSm(Inputs const& in);
  ~ViSessionStatusSm() override;
  Inputs inputs() const { return {viSessionStatus(), viConfig_, root_}; }

  Orb::Ptr<VmwareVI::SessionStatus const> viSessionStatus() const { return notifier(); }
  // Another status rebinds and replays its session state; the same does nothing.
  void viSessionStatusIs(Orb::Ptr<VmwareVI::SessionStatus const> const& status) { notifierIs(status); }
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
