#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/orb/Children.h"
#include "platform/orb/Clock.h"
#include "platform/orb/Reactor.h"

namespace Agent {
class AgentCommandRequestDirSm;
class AgentCommandRequestStatus;
}  // namespace Agent
namespace Orb {
class ActivityConfig;
class Dir;
}  // namespace Orb
namespace VmwareVI {
class RestThread;
}

namespace GuestWatch {

class VShieldCallback;

// Drives the vShield REST session: a keep-alive every 5 s while the settings are complete, a
// synchronisation of the VXLAN configuration every 30 s (the first 15 s after start) while the session is
// connected; and registers the "show guestwatch vxlan" callback with its own command-request machine.
class VShieldSessionAgentSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<VShieldSessionAgentSm>;

  // The keep-alive timer; new, it is due at once.
  class OrbHeartbeat : public Orb::Reactor<VShieldSessionAgentSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override;

   protected:
    void orbReplay() override;
  };

  // The synchronisation timer.
  class OrbSynchronize : public Orb::Reactor<VShieldSessionAgentSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override;

   protected:
    void orbReplay() override;
  };

  // Keeps the inputs only; vShieldSessionAgentSmFactory then binds the timers and initialises.
  VShieldSessionAgentSm(Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig,
                        Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus,
                        Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::VS const> const& vs,
                        Orb::Ptr<VmwareVI::RestThread> const& restThread, Orb::Ptr<Orb::Clock const> const& clock,
                        Orb::Ptr<Orb::Dir> const& cliRequestDir,
                        Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);
  ~VShieldSessionAgentSm() override;

  Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig() const { return vsConfig_; }
  Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus() const { return sessionStatus_; }
  Orb::Ptr<VmwareVI::VI const> const& vi() const { return vi_; }
  Orb::Ptr<VmwareVI::VS const> const& vs() const { return vs_; }
  Orb::Ptr<VmwareVI::RestThread> const& restThread() const { return restThread_; }
  Orb::Ptr<Orb::Clock const> const& clock() const { return clock_; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return cliRequestDir_; }
  Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return cliRequestStatus_; }

  // The timers: bound to `clock` (made when absent; another clock rebinds and runs the tick; empty drops).
  Orb::Ptr<OrbHeartbeat> const& heartbeat() const { return heartbeat_.reactor(); }
  void heartbeatIs(Orb::Ptr<Orb::Clock const> const& clock);
  Orb::Ptr<OrbSynchronize> const& synchronize() const { return synchronize_.reactor(); }
  void synchronizeIs(Orb::Ptr<Orb::Clock const> const& clock);

  Orb::Ptr<::Agent::AgentCommandRequestDirSm> const& cliRequestDirSm() const { return cliRequestDirSm_.child(); }
  // Made once, over cliRequestDir, and switched on; kept afterwards.
  Orb::Ptr<::Agent::AgentCommandRequestDirSm> cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig> const& orbFwkActivity);

  Orb::Ptr<VShieldCallback> const& vShieldCallback() const { return vShieldCallback_; }
  void vShieldCallbackIs(Orb::Ptr<VShieldCallback> const& callback);

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleInitialized();
  void handleHeartBeat();
  void handleSynchronize();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  template <class F>
  void forEachTimer(F&& f);

  Orb::Ptr<VmwareVI::VsConfig const> vsConfig_;
  Orb::Ptr<VmwareVI::SessionStatus const> sessionStatus_;
  Orb::Ptr<VmwareVI::VI const> vi_;
  Orb::Ptr<VmwareVI::VS const> vs_;
  Orb::Ptr<VmwareVI::RestThread> restThread_;
  Orb::Ptr<Orb::Clock const> clock_;
  Orb::ReactorSlot<OrbHeartbeat> heartbeat_;
  Orb::ReactorSlot<OrbSynchronize> synchronize_;
  Orb::Ptr<Orb::Dir> cliRequestDir_;
  Orb::ChildSlot<::Agent::AgentCommandRequestDirSm> cliRequestDirSm_;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus_;
  Orb::Ptr<VShieldCallback> vShieldCallback_;
  bool initialized_ = false;
};

// A new driver: timers bound to the clock, initialised (callback registered) and switched on.
VShieldSessionAgentSm::Ptr vShieldSessionAgentSmFactory(
    Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig, Orb::Ptr<VmwareVI::SessionStatus const> const& sessionStatus,
    Orb::Ptr<VmwareVI::VI const> const& vi, Orb::Ptr<VmwareVI::VS const> const& vs,
    Orb::Ptr<VmwareVI::RestThread> const& restThread, Orb::Ptr<Orb::Clock const> const& clock,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);

}  // namespace GuestWatch
