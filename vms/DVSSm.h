#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one distributed switch of the inventory.
class DVSSm : public Orb::StateMachine<DVSSm> {
 public:
  using Ptr = Orb::Ptr<DVSSm>;

  // The back pointer does not own the session: the session's destructor takes its children down.
  struct Inputs {
    Orb::Input<"dvs", Orb::Ptr<VmwareVI::DVS const>> dvs;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    bool operator==(Inputs const&) const = default;
  };

  class OrbDvs : public Orb::Reactor<DVSSm, VmwareVI::DVS::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  explicit DVSSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) { orbDvs_.is(in.dvs, this); }
  ~DVSSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbDvs_); }
  Inputs inputs() const { return {dvs(), guestWatchSm()}; }

  // The switch the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::DVS const> dvs() const { return orbDvs_.notifier(); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  void handleInitialized() { initializedIs(true); }

 private:
  Orb::ReactorSlot<OrbDvs> orbDvs_;
  GuestWatchSessSm* guestWatchSm_;
};

}  // namespace GuestWatch
