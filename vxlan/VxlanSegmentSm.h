#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViVs.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Follows the vShield model while the published status carries one.
class VxlanSegmentSm : public Orb::StateMachine<VxlanSegmentSm> {
 public:
  using Ptr = Orb::Ptr<VxlanSegmentSm>;

  // The model may be empty (no reactor then). The back pointer does not own the session: the session's
  // destructor takes its children down. There is no start-up step: the owner only switches it on.
  struct Inputs {
    Orb::Ptr<VmwareVI::VS const> vs;
    GuestWatchSessSm* guestWatchSm = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVs : public Orb::Reactor<VxlanSegmentSm, VmwareVI::VS::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  explicit VxlanSegmentSm(Inputs const& in);
  ~VxlanSegmentSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbVs_); }
  Inputs inputs() const { return {vs(), guestWatchSm()}; }

  // The model the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::VS const> vs() const { return orbVs_.notifier(); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

 private:
  Orb::ReactorSlot<OrbVs> orbVs_;
  GuestWatchSessSm* guestWatchSm_;
};

}  // namespace GuestWatch
