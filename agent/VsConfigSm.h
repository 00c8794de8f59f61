#pragma once

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace GuestWatch {

class RootSm;

// Watches the vShield connection settings. Complete settings (URL, user name and password) start the
// vShield session while its state reads 0; at state 1 or 2 they re-initialise the published vShield
// model, under the activity lock.
class VsConfigSm : public Orb::StateMachine<VsConfigSm> {
 public:
  using Ptr = Orb::Ptr<VsConfigSm>;

  struct Inputs {
    Orb::Ptr<VmwareVI::VsConfig const> vsConfig;
    Orb::Ptr<GuestWatch::Status> status;
    RootSm* root = nullptr;
    Orb::Ptr<Orb::Dir> cliRequestDir;
    Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVsConfig : public Orb::Reactor<VsConfigSm, VmwareVI::VsConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onUrl() override { orbReplay(); }
    void onUsername() override { orbReplay(); }
    void onPassword() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleVsConfig(); });
    }
  };

  // Keeps the inputs and binds the settings' reactor; built with Orb::make.
  explicit VsConfigSm(Inputs const& in);
  ~VsConfigSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbVsConfig_); }
  Inputs inputs() const { return {vsConfig(), status_, root_, cliRequestDir_, cliRequestStatus_}; }

  // The watched settings: others rebind and replay the settings' handler; none drops the reactor.
  Orb::Ptr<VmwareVI::VsConfig const> vsConfig() const { return orbVsConfig_.notifier(); }
  void vsConfigIs(Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig) { orbVsConfig_.is(vsConfig, this); }
  Orb::Ptr<VmwareVI::VsConfig const> vsConfigDel() { return orbVsConfig_.del(); }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  RootSm* root() const { return root_; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return cliRequestDir_; }
  Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return cliRequestStatus_; }

  void handleVsConfig();
  void handleInitialized();

 private:
  void doStartVShieldSession(VmwareVI::VsConfig::PtrConst const& vsConfig);
  void doReinitializeVxlanState();

  Orb::ReactorSlot<OrbVsConfig> orbVsConfig_;
  Orb::Ptr<GuestWatch::Status> status_;
  RootSm* root_;
  Orb::Ptr<Orb::Dir> cliRequestDir_;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus_;
};

}  // namespace GuestWatch
