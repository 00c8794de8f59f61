#pragma once

#include "agent/ViSessionStatusSm.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace GuestWatch {

class RootSm;

struct ViConfigSmInputs {
  Orb::Ptr<VmwareVI::ViConfig const> viConfig;
  Orb::Ptr<GuestWatch::Status> status;
  RootSm* root = nullptr;
  bool operator==(ViConfigSmInputs const&) const = default;
};

// Watches the vCenter connection settings: a change of the URL, user name, password or TLS settings ends
// the process for a restart with the new settings (other settings count as a change). Changes of the
// automatic-VLAN option and of the allowed range are not followed here. Owns the watcher of the first
// connection's session state.
class ViConfigSm : public Orb::StateMachine<ViConfigSm, ViConfigSmInputs,
                                            Orb::Watch<&ViConfigSmInputs::viConfig, VmwareVI::ViConfig::kUrlAttr>> {
 public:
  using Ptr = Orb::Ptr<ViConfigSm>;
  using StateMachine::StateMachine;
  ~ViConfigSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(viSessionStatusSm_); }

  // The held watcher is first rebound to the given status, then kept while viConfig and root are the same.
  Orb::Ptr<ViSessionStatusSm> const& viSessionStatusSm() const { return viSessionStatusSm_.child(); }
  Orb::Ptr<ViSessionStatusSm> viSessionStatusSmIs(ViSessionStatusSm::Inputs const& in) {
    if (viSessionStatusSm_) viSessionStatusSm_->inputIs<&ViSessionStatusSmInputs::viSessionStatus>(in.viSessionStatus);
    return viSessionStatusSm_.is(in);
  }

  void handleInitialized();
  void handleUrl() { handleViConfig(); }
  void handleUsername() { handleViConfig(); }
  void handlePassword() { handleViConfig(); }
  void handleCaFile() { handleViConfig(); }
  void handleInsecureSkipVerify() { handleViConfig(); }
  void handleViConfig();

 private:
  Orb::ChildSlot<ViSessionStatusSm> viSessionStatusSm_;
};

}  // namespace GuestWatch
