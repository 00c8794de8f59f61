#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/switch/BrixUtils.h"
#include "vlan/PortGroupSm.h"

namespace GuestWatch::Vlan {

class VlanSm;

struct IntfStatusSmInputs {
  Orb::Input<"intfStatus", Orb::Ptr<GuestWatch::IntfStatus const>> intfStatus;
  Orb::Input<"parent", VlanSm*> parent;
  bool operator==(IntfStatusSmInputs const&) const = default;
};

// Keeps one switch interface's VLANs: one port-group watcher per segment of the interface entry, and the
// interface's allowed VLANs recomputed whenever its port groups or their VLANs change. Another interface
// entry replays its segments.
class IntfStatusSm : public Orb::StateMachine<
                         IntfStatusSm, IntfStatusSmInputs,
                         Orb::Watch<&IntfStatusSmInputs::intfStatus, GuestWatch::IntfStatus::kPortGroupSegmentAttr>> {
 public:
  using Ptr = Orb::Ptr<IntfStatusSm>;
  // By segment name, which is the port group's key: a removal always finds its watcher.
  using PortGroupSmMap = Orb::ChildMap<Orb::Name, PortGroupSm>;

  explicit IntfStatusSm(Inputs const& in);
  ~IntfStatusSm() override;
  auto orbParts() { return std::tie(portGroupSm_); }

  // The interface's name, as the outputs key it.
  Orb::String8 const& name() const { return name_; }
  PortGroupSm::Ptr portGroupSm(Orb::Name const& name) const { return portGroupSm_(name); }
  std::size_t portGroupSms() const { return portGroupSm_.size(); }

  // Start-up: builds the port-group watchers and computes the interface.
  void handleInitialized();
  // A segment of the interface entry; every segment.
  void handlePortGroupSegment(Orb::Name const& name);
  void handlePortGroupSegment();
  // Recomputes the interface's VLANs from its port groups: membership table, VLANs in use, bridging input,
  // messages for vCenter.
  void doUpdateAllowedVlans();
  // The interface entry went: the interface leaves every output.
  void destroy();

 private:
  PortGroupSmMap portGroupSm_;
  Orb::String8 name_;
  // The VLANs of the membership table that hold this interface, so that a computation finds them without
  // a lookup in every entry. Read from the table at start-up: a watcher rebuilt under a kept name finds
  // its interface's memberships there.
  BrixUtils::VlanIdSet::Ptr memberOf_{new BrixUtils::VlanIdSet()};
};

inline IntfStatusSm::Ptr intfStatusSmFactory(IntfStatusSm::Inputs const& in) { return Orb::make<IntfStatusSm>(in); }

}  // namespace GuestWatch::Vlan
