#pragma once

#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/orb/Reactor.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Follows the vShield model while the published status carries one.
class VxlanSegmentSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<VxlanSegmentSm>;

  class OrbVs : public Orb::Reactor<VxlanSegmentSm, VmwareVI::VS::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // The model may be empty (no reactor then). The back pointer does not own the session: the session's
  // destructor takes its children down. There is no start-up step: the owner only switches it on.
  VxlanSegmentSm(Orb::Ptr<VmwareVI::VS const> const& vs, Orb::Ptr<GuestWatchSessSm> const& guestWatchSm);
  ~VxlanSegmentSm() override;

  // The model the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::VS const> vs() const { return orbVs_.notifier(); }
  Orb::Ptr<OrbVs> newVs(Orb::Ptr<VmwareVI::VS const> const& vs);
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbVs> orbVs_;
  GuestWatchSessSm* guestWatchSm_;
};

}  // namespace GuestWatch
