#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/vmwarevi/VmwareViInventory.h"

namespace GuestWatch {

class GuestWatchSessSm;

// Follows one port-group collection: the inventory's distributed port groups, or one host's standard ones.
class PortGroupCollectionSm : public Orb::StateMachine<PortGroupCollectionSm> {
 public:
  using Ptr = Orb::Ptr<PortGroupCollectionSm>;

  // Either input may be empty; without a collection there is no reactor.
  struct Inputs {
    Orb::Ptr<VmwareVI::PortGroupCollection const> portGroupCollection;
    GuestWatchSessSm* guestWatchSm = nullptr;
    bool operator==(Inputs const&) const = default;
  };

  class OrbPortGroupCollection
      : public Orb::Reactor<PortGroupCollectionSm, VmwareVI::PortGroupCollection::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  explicit PortGroupCollectionSm(Inputs const& in);
  ~PortGroupCollectionSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbPortGroupCollection_); }
  Inputs inputs() const { return {portGroupCollection(), guestWatchSm()}; }

  // The collection the reactor is bound to; empty without one.
  Orb::Ptr<VmwareVI::PortGroupCollection const> portGroupCollection() const {
    return orbPortGroupCollection_.notifier();
  }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }

  void handleInitialized();
  // Whole-collection pass over the port groups.
  void handlePortGroup();

 private:
  Orb::ReactorSlot<OrbPortGroupCollection> orbPortGroupCollection_;
  GuestWatchSessSm* guestWatchSm_;
};

}  // namespace GuestWatch
