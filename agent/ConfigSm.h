#pragma once

#include "agent/ViConfigSm.h"
#include "agent/VsConfigSm.h"
#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class RootSm;

// Watches the session's configuration directory: one ViConfigSm while "viConfig" is there, one
// VsConfigSm while "vsConfig" is there; "vsConfig" going takes the vShield session down.
class ConfigSm : public Orb::StateMachine<ConfigSm> {
 public:
  using Ptr = Orb::Ptr<ConfigSm>;

  struct Inputs {
    Orb::Ptr<Orb::Dir const> configDir;
    Orb::Ptr<GuestWatch::Status> status;
    RootSm* root = nullptr;
    Orb::Ptr<Orb::Dir> cliRequestDir;
    Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
    bool operator==(Inputs const&) const = default;
  };

  class OrbConfigDir : public Orb::Reactor<ConfigSm, Orb::Dir::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onEntityPtr(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleConfigDirEntry(n); });
    }
    void onEntityPtrorbImmediate() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](auto& sm) { sm.handleConfigDirEntry(); });
    }
  };

  // Keeps the inputs and binds the directory's reactor; built with Orb::make.
  explicit ConfigSm(Inputs const& in);
  ~ConfigSm() override;
  auto orbParts() { return std::tie(orbConfigDir_, viConfigSm_, vsConfigSm_); }
  Inputs inputs() const { return {configDir(), status_, root_, cliRequestDir_, cliRequestStatus_}; }

  // The watched directory: another one rebinds and replays the entry pass; none drops the reactor.
  Orb::Ptr<Orb::Dir const> configDir() const { return orbConfigDir_.notifier(); }
  void configDirIs(Orb::Ptr<Orb::Dir const> const& configDir) { orbConfigDir_.is(configDir, this); }
  Orb::Ptr<Orb::Dir const> configDirDel() { return orbConfigDir_.del(); }
  Orb::Ptr<GuestWatch::Status> const& status() const { return status_; }
  RootSm* root() const { return root_; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return cliRequestDir_; }
  Orb::Ptr<::Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return cliRequestStatus_; }

  Orb::Ptr<ViConfigSm> const& viConfigSm() const { return viConfigSm_.child(); }
  Orb::Ptr<ViConfigSm> viConfigSmIs(ViConfigSm::Inputs const& in) { return viConfigSm_.is(in); }
  Orb::Ptr<ViConfigSm> viConfigSmDel() { return viConfigSm_.del(); }
  Orb::Ptr<VsConfigSm> const& vsConfigSm() const { return vsConfigSm_.child(); }
  Orb::Ptr<VsConfigSm> vsConfigSmIs(VsConfigSm::Inputs const& in) { return vsConfigSm_.is(in); }
  Orb::Ptr<VsConfigSm> vsConfigSmDel() { return vsConfigSm_.del(); }

  void handleConfigDirEntry(Orb::Name const& name);
  void handleConfigDirEntry();
  void handleInitialized();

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
};

}  // namespace GuestWatch
