#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one distributed switch of the inventory: carries the switch's new display name into
// the interface entries behind it.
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
    void onDvsName() override {
      forward([](auto& sm) { sm.handledvsName(); });
    }

   protected:
    void orbReplay() override { onDvsName(); }
  };

  explicit DVSSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) { orbDvs_.is(in.dvs, this); }
  ~DVSSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbDvs_); }
  Inputs inputs() const { return {dvs(), guestWatchSm()}; }

  // The switch the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::DVS const> dvs() const { return orbDvs_.notifier(); }
  // Another switch renames by it; the same one does nothing.
  void dvsIs(Orb::Ptr<VmwareVI::DVS const> const& d) { orbDvs_.is(d, this); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }
  // The machine's key in the session: its switch's key; empty without a switch.
  Orb::Name name() const;

  // Renames nothing: the interfaces keep the name they were given until the switch's next rename.
  void handleInitialized();
  void handledvsName();

 private:
  Orb::ReactorSlot<OrbDvs> orbDvs_;
  GuestWatchSessSm* guestWatchSm_;
};

inline DVSSm::Ptr dVSSmFactory(DVSSm::Inputs const& in) { return Orb::make<DVSSm>(in); }

}  // namespace GuestWatch
