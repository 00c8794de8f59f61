#pragma once

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Children.h"
#include "platform/orb/Dir.h"
#include "platform/orb/Reactor.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class RootSm;
class ViConfigSm;
class VsConfigSm;

// Watches the session's configuration directory: one ViConfigSm while "viConfig" is there, one
// VsConfigSm while "vsConfig" is there; "vsConfig" going takes the vShield session down.
class ConfigSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<ConfigSm>;

  class OrbConfigDir : public Orb::Reactor<ConfigSm, Orb::Dir::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onEntityPtr(Orb::Name const& name) override;
    void onEntityPtrorbImmediate() override;

   protected:
    void orbReplay() override;
  };

  // Keeps the inputs and binds the directory's reactor; built with buildSm.
  ConfigSm(Orb::Ptr<Orb::Dir const> const& configDir, Orb::Ptr<GuestWatch::Status> const& status, RootSm* root,
           Orb::Ptr<Orb::Dir> const& cliRequestDir,
           Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);
  ~ConfigSm() override;

  Orb::Ptr<Orb::Dir const> configDir() const { return orbConfigDir_.notifier(); }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  RootSm* root() const { return root_; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return cliRequestDir_; }
  Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return cliRequestStatus_; }

  Orb::Ptr<ViConfigSm> const& viConfigSm() const { return viConfigSm_.child(); }
  Orb::Ptr<ViConfigSm> viConfigSmIs(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig,
                                    Orb::Ptr<GuestWatch::Status> const& status, RootSm* root);
  Orb::Ptr<ViConfigSm> viConfigSmDel();
  Orb::Ptr<VsConfigSm> const& vsConfigSm() const { return vsConfigSm_.child(); }
  Orb::Ptr<VsConfigSm> vsConfigSmIs(Orb::Ptr<VmwareVI::VsConfig const> const& vsConfig,
                                    Orb::Ptr<GuestWatch::Status> const& status, RootSm* root,
                                    Orb::Ptr<Orb::Dir> const& cliRequestDir,
                                    Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus);
  Orb::Ptr<VsConfigSm> vsConfigSmDel();

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleConfigDirEntry(Orb::Name const& name);
  void handleConfigDirEntry();
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  void doEntryGone(Orb::Name const& name);
  void doEntryPresent(Orb::Dir const& dir, Orb::Name const& name);
  // The vShield driver's queue cleared, the driver deleted, an empty model "VS", the state back to 0.
  void doVShieldSessionDown();

  Orb::ReactorSlot<OrbConfigDir> orbConfigDir_;
  Orb::Ptr<GuestWatch::Status> status_;
  RootSm* root_;
  Orb::Ptr<Orb::Dir> cliRequestDir_;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus_;
  Orb::ChildSlot<ViConfigSm> viConfigSm_;
  Orb::ChildSlot<VsConfigSm> vsConfigSm_;
  bool initialized_ = false;
};

}  // namespace GuestWatch
