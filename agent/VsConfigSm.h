#pragma once

#include "platform/cmdreq/AgentCommandRequest.h"
#include "platform/orb/Dir.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace GuestWatch {

class RootSm;

struct VsConfigSmInputs {
  Orb::Ptr<VmwareVI::VsConfig const> vsConfig;
  Orb::Ptr<GuestWatch::Status> status;
  RootSm* root = nullptr;
  Orb::Ptr<Orb::Dir> cliRequestDir;
  Orb::Ptr<::Agent::AgentCommandRequestStatus> cliRequestStatus;
  bool operator==(VsConfigSmInputs const&) const = default;
};

// Watches the vShield connection settings. Complete settings (URL, user name and password) start the
// vShield session while its state reads 0; at state 1 or 2 they re-initialise the published vShield
// model, under the activity lock. Other settings count as a change.
class VsConfigSm : public Orb::StateMachine<VsConfigSm, VsConfigSmInputs,
                                            Orb::Watch<&VsConfigSmInputs::vsConfig, VmwareVI::VsConfig::kUrlAttr>> {
 public:
  using Ptr = Orb::Ptr<VsConfigSm>;
  using StateMachine::StateMachine;
  ~VsConfigSm() override { orbTearDown(); }

  void handleInitialized();
  void handleUrl() { handleVsConfig(); }
  void handleUsername() { handleVsConfig(); }
  void handlePassword() { handleVsConfig(); }
  void handleVsConfig();

 private:
  void doStartVShieldSession(VmwareVI::VsConfig::PtrConst const& vsConfig);
  void doReinitializeVxlanState();
};

}  // namespace GuestWatch
