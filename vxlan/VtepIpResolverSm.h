#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vxlan/PortGroupWaiters.h"

namespace GuestWatch {

class VnicCollectionSm;

// Waits, for one vmknic, until its port group is in the status with a role that settles it: a VTEP role
// (the address is written) or a role or display name that can no longer be one. It ends itself through its
// collection, which owns it; the back pointer does not own the collection.
class VtepIpResolverSm : public Orb::StateMachine<VtepIpResolverSm> {
 public:
  using Ptr = Orb::Ptr<VtepIpResolverSm>;

  struct Inputs {
    Orb::Input<"vnic", Orb::Ptr<VmwareVI::Vnic const>> vnic;
    Orb::Input<"vnicCollectionSm", VnicCollectionSm*> vnicCollectionSm;
    Orb::Input<"status", Orb::Ptr<GuestWatch::Status const>> status;
    bool operator==(Inputs const&) const = default;
  };

  // Holds the vmknic; its changes reach the vmknic's own machine.
  class OrbVnic : public Orb::HoldingReactor<VtepIpResolverSm, VmwareVI::Vnic::NotifieeConst> {
   public:
    using HoldingReactor::HoldingReactor;
  };

  // Holds the status; its port-group changes come keyed through the session's PortGroupWaiters.
  class OrbStatus : public Orb::HoldingReactor<VtepIpResolverSm, GuestWatch::Status::NotifieeConst> {
   public:
    using HoldingReactor::HoldingReactor;
  };

  class OrbPortGroup : public Orb::Reactor<VtepIpResolverSm, GuestWatch::PortGroup::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onRole() override {
      forward([](auto& sm) { sm.handlePortGroupRole(); });
    }
    void onPgName() override {
      forward([](auto& sm) { sm.handlePortGroupRole(); });
    }

   protected:
    void orbReplay() override { onRole(); }
  };

  explicit VtepIpResolverSm(Inputs const& in);
  ~VtepIpResolverSm() override;
  auto orbParts() { return std::tie(orbVnic_, orbStatus_, orbPortGroup_); }
  Inputs inputs() const { return {vnic(), vnicCollectionSm_, status()}; }

  Orb::Ptr<VmwareVI::Vnic const> vnic() const { return orbVnic_.notifier(); }
  VnicCollectionSm* vnicCollectionSm() const { return vnicCollectionSm_; }
  Orb::Ptr<GuestWatch::Status const> status() const { return Orb::writable<GuestWatch::Status>(orbStatus_.notifier()); }
  Orb::Ptr<GuestWatch::PortGroup const> portGroup() const { return orbPortGroup_.notifier(); }
  // Binds to the port group whose role is awaited: a new binding runs nothing, another port group runs
  // handlePortGroupRole, the same one nothing; null drops the binding.
  void portGroupIs(Orb::Ptr<GuestWatch::PortGroup const> const& portGroup) { orbPortGroup_.is(portGroup, this); }
  // The vmknic's name; empty without one.
  Orb::Name name() const;
  // Awaits the vmknic's port group by its key now: the changes of that key reach handlePortGroup.
  void awaitedIs();

  // The handlers may end the resolver: nothing of it is touched after its collection has dropped it.
  void handlePortGroup(Orb::Name const& key);
  void handlePortGroup();
  void handlePortGroupRole();

 private:
  Orb::ReactorSlot<OrbVnic> orbVnic_;
  VnicCollectionSm* vnicCollectionSm_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  Orb::ReactorSlot<OrbPortGroup> orbPortGroup_;
  Orb::Ptr<PortGroupWaiters> waiters_;
};

}  // namespace GuestWatch
