#pragma once

#include "agent/ViSessionStatusSm.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace GuestWatch {

class RootSm;

// Watches the vCenter connection settings: a change of the URL, user name, password or TLS settings ends
// the process for a restart with the new settings. Owns the watcher of the first connection's session state.
class ViConfigSm : public Orb::StateMachine<ViConfigSm> {
 public:
  using Ptr = Orb::Ptr<ViConfigSm>;

  struct Inputs {
    Orb::Ptr<VmwareVI::ViConfig const> viConfig;
    Orb::Ptr<GuestWatch::Status> status;
    RootSm* root = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  // Changes of the automatic-VLAN option and of the allowed range are not followed here.
  class OrbViConfig : public Orb::Reactor<ViConfigSm, VmwareVI::ViConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onUrl() override { orbReplay(); }
    void onUsername() override { orbReplay(); }
    void onPassword() override { orbReplay(); }
    void onCaFile() override { orbReplay(); }
    void onInsecureSkipVerify() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleViConfig(); });
    }
  };

  // Keeps the inputs and binds the settings' reactor; built with Orb::make.
  explicit ViConfigSm(Inputs const& in) : status_(in.status), root_(in.root) { orbViConfig_.is(in.viConfig, this); }
  ~ViConfigSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbViConfig_, viSessionStatusSm_); }
  Inputs inputs() const { return {viConfig(), status_, root_}; }

  // The watched settings: other settings rebind and replay (a restart); none drops the reactor.
  Orb::Ptr<VmwareVI::ViConfig const> viConfig() const { return orbViConfig_.notifier(); }
  void viConfigIs(Orb::Ptr<VmwareVI::ViConfig const> const& viConfig) { orbViConfig_.is(viConfig, this); }
  Orb::Ptr<VmwareVI::ViConfig const> viConfigDel() { return orbViConfig_.del(); }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  RootSm* root() const { return root_; }

  // The held watcher is first rebound to the given status, then kept while viConfig and root are the same.
  Orb::Ptr<ViSessionStatusSm> const& viSessionStatusSm() const { return viSessionStatusSm_.child(); }
  Orb::Ptr<ViSessionStatusSm> viSessionStatusSmIs(ViSessionStatusSm::Inputs const& in) {
    if (viSessionStatusSm_) viSessionStatusSm_->notifierIs(in.viSessionStatus);
    return viSessionStatusSm_.is(in);
  }
  Orb::Ptr<ViSessionStatusSm> viSessionStatusSmDel() { return viSessionStatusSm_.del(); }

  void handleViConfig();
  void handleInitialized();

 private:
  Orb::ReactorSlot<OrbViConfig> orbViConfig_;
  Orb::Ptr<GuestWatch::Status> status_;
  RootSm* root_;
  Orb::ChildSlot<ViSessionStatusSm> viSessionStatusSm_;
};

}  // namespace GuestWatch
