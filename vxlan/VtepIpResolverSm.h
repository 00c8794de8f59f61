#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "vxlan/PortGroupWaiters.h"

namespace GuestWatch {

class VnicCollectionSm;

// The back pointer does not own the collection. The vmknic is only held: its changes reach the vmknic's own
// machine. The status is only held: its port-group changes come keyed through the session's PortGroupWaiters.
struct VtepIpResolverSmInputs {
  Orb::Input<"vnic", Orb::Ptr<VmwareVI::Vnic const>> vnic;
  Orb::Input<"vnicCollectionSm", VnicCollectionSm*> vnicCollectionSm;
  Orb::Input<"status", Orb::Ptr<GuestWatch::Status const>> status;
  bool operator==(VtepIpResolverSmInputs const&) const = default;
};

// Waits, for one vmknic, until its port group is in the status with a role that settles it: a VTEP role
// (the address is written) or a role or display name that can no longer be one. It ends itself through its
// collection, which owns it.
class VtepIpResolverSm
    : public Orb::StateMachine<VtepIpResolverSm, VtepIpResolverSmInputs, Orb::Hold<&VtepIpResolverSmInputs::vnic>,
                               Orb::Hold<&VtepIpResolverSmInputs::status>> {
 public:
  using Ptr = Orb::Ptr<VtepIpResolverSm>;

  // Awaits the vmknic's port group.
  explicit VtepIpResolverSm(Inputs const& in);
  ~VtepIpResolverSm() override;
  auto orbParts() { return std::tie(portGroup_); }

  Orb::Ptr<GuestWatch::PortGroup const> portGroup() const { return portGroup_.notifier(); }
  // Binds to the port group whose role is awaited: a new binding runs nothing, another port group runs
  // handleRole, the same one nothing; null drops the binding.
  void portGroupIs(Orb::Ptr<GuestWatch::PortGroup const> const& portGroup) { portGroup_.is(portGroup, this); }
  // The vmknic's name; empty without one.
  Orb::Name name() const;
  // Awaits the vmknic's port group by its key now: the changes of that key reach handlePortGroup.
  void awaitedIs();

  // The handlers may end the resolver: nothing of it is touched after its collection has dropped it.
  void handlePortGroup(Orb::Name const& key);
  void handlePortGroup();
  // The awaited port group's role and display name.
  void handleRole() { handlePortGroupRole(); }
  void handlePgName() { handlePortGroupRole(); }
  void handlePortGroupRole();

 private:
  Orb::ReactorSlot<GuestWatch::PortGroup::Forward<VtepIpResolverSm, GuestWatch::PortGroup::kRoleAttr>> portGroup_;
  Orb::Ptr<PortGroupWaiters> waiters_;
};

}  // namespace GuestWatch
