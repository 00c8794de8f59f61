#pragma once

#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/orb/Clock.h"
#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace Orb {
class ActivityConfig;
class Dir;
}  // namespace Orb
namespace GuestWatch {

class VShieldCallback;

struct VShieldSessionAgentSmInputs {
  Orb::Ptr<VmwareVI::VsConfig const> vsConfig;
  Orb::Ptr<VmwareVI::SessionStatus const> sessionStatus;
  Orb::Ptr<VmwareVI::VI const> vi;
  Orb::Ptr<VmwareVI::VS const> vs;
  Orb::Ptr<VmwareVI::RestThread> restThread;
  Orb::Ptr<Orb::Clock const> clock;
  Orb::Ptr<Orb::Dir> cliRequestDir;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
  bool operator==(VShieldSessionAgentSmInputs const&) const = default;
};

// Drives the vShield REST session: a keep-alive every 5 s while the settings are complete, a
// synchronisation of the VXLAN configuration every 30 s (the first 15 s after start) while the session is
// connected; and registers the "show guestwatch vxlan" callback with its own command-request machine.
class VShieldSessionAgentSm : public Orb::StateMachine<VShieldSessionAgentSm, VShieldSessionAgentSmInputs> {
 public:
  using Ptr = Orb::Ptr<VShieldSessionAgentSm>;

  // Binds both timers to the clock (the keep-alive, new, is due at once); vShieldSessionAgentSmFactory then
  // initialises.
  explicit VShieldSessionAgentSm(Inputs const& in);
  ~VShieldSessionAgentSm() override;
  auto orbParts() { return std::tie(heartbeat_, synchronize_, cliRequestDirSm_); }

  Orb::Ptr<::Agent::AgentCommandRequestDirSm> const& cliRequestDirSm() const { return cliRequestDirSm_.child(); }
  // Made once, over cliRequestDir, and switched on; kept afterwards.
  Orb::Ptr<::Agent::AgentCommandRequestDirSm> cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity);

  Orb::Ptr<VShieldCallback> const& vShieldCallback() const { return vShieldCallback_; }
  void vShieldCallbackIs(Orb::Ptr<VShieldCallback> const& callback);
  // The session's vShield model was replaced by this one (a re-initialisation): the views read it from now on.
  void vsIs(Orb::Ptr<VmwareVI::VS const> const& vs);

  void handleInitialized();
  void handleHeartBeat();
  void handleSynchronize();

 private:
  Orb::ReactorSlot<Orb::Timer<&VShieldSessionAgentSm::handleHeartBeat>> heartbeat_;
  Orb::ReactorSlot<Orb::Timer<&VShieldSessionAgentSm::handleSynchronize>> synchronize_;
  Orb::ChildSlot<::Agent::AgentCommandRequestDirSm> cliRequestDirSm_;
  Orb::Ptr<VShieldCallback> vShieldCallback_;
};

// A new driver: timers bound to the clock, initialised (callback registered) and switched on.
inline VShieldSessionAgentSm::Ptr vShieldSessionAgentSmFactory(VShieldSessionAgentSm::Inputs const& in) {
  return Orb::make<VShieldSessionAgentSm>(in);
}

}  // namespace GuestWatch
