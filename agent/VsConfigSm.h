#pragma once

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/orb/Dir.h"
#include "platform/orb/Reactor.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class RootSm;

// Watches the vShield connection settings. Complete settings (URL, user name and password) start the
// vShield session while its state reads 0; at state 1 or 2 they re-initialise the published vShield
// model, under the activity lock.
class VsConfigSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<VsConfigSm>;

  class OrbVsConfig : public Orb::Reactor<VsConfigSm, VmwareVI::VsConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onUrl() override;
    void onUsername() override;
    void onPassword() override;

   protected:
    void orbReplay() override;
  };

  // Keeps the inputs and binds the settings' reactor; built with buildSm.
  VsConfigSm(Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig, Orb::Ptr<GuestWatch::Status> const& status,
             RootSm* root, Orb::Ptr<Orb::Dir> const& cliRequestDir,
             Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);
  ~VsConfigSm() override;

  Orb::Ptr<VmwareVI::VsConfig const> vsConfig() const { return orbVsConfig_.notifier(); }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  RootSm* root() const { return root_; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return cliRequestDir_; }
  Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return cliRequestStatus_; }

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleVsConfig();
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  void doStartVShieldSession(VmwareVI::VsConfig::PtrConst const& vsConfig);
  void doReinitializeVxlanState();

  Orb::ReactorSlot<OrbVsConfig> orbVsConfig_;
  Orb::Ptr<GuestWatch::Status> status_;
  RootSm* root_;
  Orb::Ptr<Orb::Dir> cliRequestDir_;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus_;
  bool initialized_ = false;
};

}  // namespace GuestWatch
