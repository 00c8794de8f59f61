#pragma once

#include "VmwareViStatus.h"
#include "platform/orb/Children.h"
#include "platform/orb/Reactor.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class RootSm;
class ViSessionStatusSm;

// Watches the vCenter connection settings: a change of the URL, user name, password or TLS settings ends
// the process for a restart with the new settings. Owns the watcher of the first connection's session state.
class ViConfigSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<ViConfigSm>;

  // Changes of the automatic-VLAN option and of the allowed range are not followed here.
  class OrbViConfig : public Orb::Reactor<ViConfigSm, VmwareVI::ViConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onUrl() override;
    void onUsername() override;
    void onPassword() override;
    void onCaFile() override;
    void onInsecureSkipVerify() override;

   protected:
    void orbReplay() override;
  };

  // Keeps the inputs and binds the settings' reactor; built with buildSm.
  ViConfigSm(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig, Orb::Ptr<GuestWatch::Status> const& status,
             RootSm* root);
  ~ViConfigSm() override;

  Orb::Ptr<VmwareVI::ViConfig const> viConfig() const { return orbViConfig_.notifier(); }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  RootSm* root() const { return root_; }

  // The held watcher is first rebound to `notifier`, then kept while viConfig and root are the same.
  Orb::Ptr<ViSessionStatusSm> const& viSessionStatusSm() const { return viSessionStatusSm_.child(); }
  Orb::Ptr<ViSessionStatusSm> viSessionStatusSmIs(Orb::Ptr<VmwareVI::SessionStatus const> const& notifier,
                                                  Orb::Ptr<VmwareVI::ViConfig const> const& viConfig, RootSm* root);
  Orb::Ptr<ViSessionStatusSm> viSessionStatusSmDel();

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleViConfig();
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbViConfig> orbViConfig_;
  Orb::Ptr<GuestWatch::Status> status_;
  RootSm* root_;
  Orb::ChildSlot<ViSessionStatusSm> viSessionStatusSm_;
  bool initialized_ = false;
};

}  // namespace GuestWatch
