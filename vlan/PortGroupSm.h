#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch::Vlan {

class IntfStatusSm;

struct PortGroupSmInputs {
  Orb::Input<"portGroupSegment", Orb::Ptr<GuestWatch::PortGroupSegment const>> portGroupSegment;
  Orb::Input<"portGroup", Orb::Ptr<GuestWatch::PortGroup const>> portGroup;
  Orb::Input<"parent", IntfStatusSm*> parent;
  bool operator==(PortGroupSmInputs const&) const = default;
};

// Watches one port group behind a switch interface: a change of its VLAN fields recomputes the interface,
// a VM entry added to its segment is reported to vCenter with its VLAN. A segment whose port group is not
// published yet gets a watcher too, which carries no VLAN and reports no VM until the segment is filled
// with its port group: the interface watcher then builds it anew on that port group.
// VM entries already in the segment, and a replay of them, are not reported: only new ones are.
class PortGroupSm
    : public Orb::StateMachine<PortGroupSm, PortGroupSmInputs, Orb::Watch<&PortGroupSmInputs::portGroupSegment>,
                               Orb::Watch<&PortGroupSmInputs::portGroup, GuestWatch::PortGroup::kAccessVlanIdAttr>> {
 public:
  using Ptr = Orb::Ptr<PortGroupSm>;

  using StateMachine::StateMachine;
  ~PortGroupSm() override { orbTearDown(); }

  void handleInitialized();
  // A VM entry of the segment came or went: a new one is reported to vCenter.
  void handleVmEntry(Lan::EthAddr const& mac);
  // The access VLAN, the mode or the trunk's VLANs changed: the interface is recomputed.
  void handleAccessVlanId() { handleVlanField(); }
  void handleTrunk() { handleVlanField(); }
  void handleTrunkAllowedVlans() { handleVlanField(); }
  void handleVlanField();
  // The segment got its port group: the interface watcher replaces this watcher by one on it.
  void handlePortGroup();
};

inline PortGroupSm::Ptr portGroupSmFactory(PortGroupSm::Inputs const& in) { return Orb::make<PortGroupSm>(in); }

}  // namespace GuestWatch::Vlan
