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

// Drives the vShield REST session: a keep-alive every 5 s while the settings are complete, a
// synchronisation of the VXLAN configuration every 30 s (the first 15 s after start) while the session is
// connected; and registers the "show guestwatch vxlan" callback with its own command-request machine.
class VShieldSessionAgentSm : public Orb::StateMachine<VShieldSessionAgentSm> {
 public:
  using Ptr = Orb::Ptr<VShieldSessionAgentSm>;

  struct Inputs {
    Orb::Ptr<VmwareVI::VsConfig const> vsConfig;
    Orb::Ptr<VmwareVI::SessionStatus const> sessionStatus;
    Orb::Ptr<VmwareVI::VI const> vi;
    Orb::Ptr<VmwareVI::VS const> vs;
    Orb::Ptr<VmwareVI::RestThread> restThread;
    Orb::Ptr<Orb::Clock const> clock;
    Orb::Ptr<Orb::Dir> cliRequestDir;
    Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
    bool operator==(Inputs const&) const = default;
  };

  // The keep-alive timer; new, it is due at once.
  class OrbHeartbeat : public Orb::Reactor<VShieldSessionAgentSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleHeartBeat(); });
    }
  };

  // The synchronisation timer.
  class OrbSynchronize : public Orb::Reactor<VShieldSessionAgentSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleSynchronize(); });
    }
  };

  // Keeps the inputs and binds the timers to the clock; vShieldSessionAgentSmFactory then initialises.
  explicit VShieldSessionAgentSm(Inputs const& in);
  ~VShieldSessionAgentSm() override;
  auto orbParts() { return std::tie(heartbeat_, synchronize_, cliRequestDirSm_); }
  Inputs const& inputs() const { return in_; }

  Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig() const { return in_.vsConfig; }
  Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus() const { return in_.sessionStatus; }
  Orb::Ptr<VmwareVI::VI const> const& vi() const { return in_.vi; }
  Orb::Ptr<VmwareVI::VS const> const& vs() const { return in_.vs; }
  Orb::Ptr<VmwareVI::RestThread> const& restThread() const { return in_.restThread; }
  Orb::Ptr<Orb::Clock const> const& clock() const { return in_.clock; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return in_.cliRequestDir; }
  Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return in_.cliRequestStatus; }

  // The timers: bound to `clock` (made when absent; another clock rebinds and runs the tick; empty drops).
  Orb::Ptr<OrbHeartbeat> const& heartbeat() const { return heartbeat_.reactor(); }
  void heartbeatIs(Orb::Ptr<Orb::Clock const> const& clock) { heartbeat_.is(clock, this); }
  Orb::Ptr<OrbSynchronize> const& synchronize() const { return synchronize_.reactor(); }
  void synchronizeIs(Orb::Ptr<Orb::Clock const> const& clock) { synchronize_.is(clock, this); }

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
  Inputs in_;
  Orb::ReactorSlot<OrbHeartbeat> heartbeat_;
  Orb::ReactorSlot<OrbSynchronize> synchronize_;
  Orb::ChildSlot<::Agent::AgentCommandRequestDirSm> cliRequestDirSm_;
  Orb::Ptr<VShieldCallback> vShieldCallback_;
};

// A new driver: timers bound to the clock, initialised (callback registered) and switched on.
inline VShieldSessionAgentSm::Ptr vShieldSessionAgentSmFactory(VShieldSessionAgentSm::Inputs const& in) {
  return Orb::make<VShieldSessionAgentSm>(in);
}

}  // namespace GuestWatch
