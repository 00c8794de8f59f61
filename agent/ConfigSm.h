#pragma once

#include "agent/ViConfigSm.h"
#include "agent/VsConfigSm.h"
#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class RootSm;

struct ConfigSmInputs {
  Orb::Ptr<Orb::Dir const> configDir;
  Orb::Ptr<GuestWatch::Status> status;
  RootSm* root = nullptr;
  Orb::Ptr<Orb::Dir> cliRequestDir;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
  bool operator==(ConfigSmInputs const&) const = default;
};

// Watches the session's configuration directory: one ViConfigSm while "viConfig" is there, one
// VsConfigSm while "vsConfig" is there; "vsConfig" going takes the vShield session down. Another directory
// replays the entry pass.
class ConfigSm : public Orb::StateMachine<ConfigSm, ConfigSmInputs,
                                          Orb::Watch<&ConfigSmInputs::configDir, Orb::Dir::kEntityPtrAttr>> {
 public:
  using Ptr = Orb::Ptr<ConfigSm>;
  using StateMachine::StateMachine;
  ~ConfigSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(viConfigSm_, vsConfigSm_); }

  Orb::Ptr<ViConfigSm> const& viConfigSm() const { return viConfigSm_.child(); }
  Orb::Ptr<ViConfigSm> viConfigSmIs(ViConfigSm::Inputs const& in) { return viConfigSm_.is(in); }
  Orb::Ptr<ViConfigSm> viConfigSmDel() { return viConfigSm_.del(); }
  Orb::Ptr<VsConfigSm> const& vsConfigSm() const { return vsConfigSm_.child(); }
  Orb::Ptr<VsConfigSm> vsConfigSmIs(VsConfigSm::Inputs const& in) { return vsConfigSm_.is(in); }
  Orb::Ptr<VsConfigSm> vsConfigSmDel() { return vsConfigSm_.del(); }

  void handleInitialized();
  // An entry of the configuration directory; every entry.
  void handleEntityPtr(Orb::Name const& name);
  void handleEntityPtr();

 private:
  void doEntryGone(Orb::Name const& name);
  void doEntryPresent(Orb::Dir const& dir, Orb::Name const& name);
  // The vShield driver's queue cleared, the driver deleted, an empty model "VS", the state back to 0.
  void doVShieldSessionDown();

  Orb::ChildSlot<ViConfigSm> viConfigSm_;
  Orb::ChildSlot<VsConfigSm> vsConfigSm_;
};

}  // namespace GuestWatch
