#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vms/PortGroupCollectionSm.h"

namespace GuestWatch {

class GuestWatchSessSm;

// The state machine of one ESX host of the inventory; owns the machine over the host's standard port
// groups.
class EsxSm : public Orb::StateMachine<EsxSm> {
 public:
  using Ptr = Orb::Ptr<EsxSm>;

  struct Inputs {
    Orb::Input<"esxHost", Orb::Ptr<VmwareVI::EsxHost const>> esxHost;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEsxHost : public Orb::Reactor<EsxSm, VmwareVI::EsxHost::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  explicit EsxSm(Inputs const& in) : guestWatchSm_(in.guestWatchSm) { orbEsxHost_.is(in.esxHost, this); }
  ~EsxSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbEsxHost_, portGroupCollectionSm_); }
  Inputs inputs() const { return {esxHost(), guestWatchSm()}; }

  // The host the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::EsxHost const> esxHost() const { return orbEsxHost_.notifier(); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  Orb::Ptr<PortGroupCollectionSm> const& portGroupCollectionSm() const { return portGroupCollectionSm_.child(); }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmIs(PortGroupCollectionSm::Inputs const& in) {
    return portGroupCollectionSm_.is(in);
  }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmDel() { return portGroupCollectionSm_.del(); }

  void handleInitialized() {
    initializedIs(true);
    portGroupCollectionSmIs({.portGroupCollection = esxHost(), .guestWatchSm = guestWatchSm_});
  }

 private:
  Orb::ReactorSlot<OrbEsxHost> orbEsxHost_;
  GuestWatchSessSm* guestWatchSm_;
  Orb::ChildSlot<PortGroupCollectionSm> portGroupCollectionSm_;
};

}  // namespace GuestWatch
