#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "vxlan/LogicalSwitchResolvers.h"
#include "vxlan/ResolverMap.h"

namespace GuestWatch {

class GuestWatchSessSm;
class VxlanSegmentSm;

struct LogicalSwitchSmInputs {
  Orb::Input<"vxlanSegment", Orb::Ptr<VmwareVI::VxlanSegment const>> vxlanSegment;
  Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
  // The owner, told of the roles made and gone; it does not own it.
  Orb::Input<"parent", VxlanSegmentSm*> parent;
  bool operator==(LogicalSwitchSmInputs const&) const = default;
};

// Publishes one vShield segment as a logical switch and binds each of its port groups, waiting through its
// resolvers for what is still missing. The published entry lives as long as the machine. Another segment
// replays its port groups, then its display name, VNI and transport zone.
class LogicalSwitchSm : public Orb::StateMachine<
                            LogicalSwitchSm, LogicalSwitchSmInputs,
                            Orb::Watch<&LogicalSwitchSmInputs::vxlanSegment, VmwareVI::VxlanSegment::kDvsPortGroupAttr,
                                       VmwareVI::VxlanSegment::kDisplayNameAttr, VmwareVI::VxlanSegment::kVniAttr,
                                       VmwareVI::VxlanSegment::kNetworkScopeAttr>> {
 public:
  using Ptr = Orb::Ptr<LogicalSwitchSm>;
  using StateMachine::StateMachine;
  // The published entry goes first (doDestroy), then the resolvers.
  ~LogicalSwitchSm() override;
  auto orbParts() { return std::tie(roleResolverSm_, vtepResolverSm_, vtepSwitchRefResolverSm_); }
  // The owner going: it is told of nothing more.
  void parentDel() { in_.parent = nullptr; }

  Orb::Ptr<GuestWatch::Status> status() const;
  // The segment's name; empty without a segment.
  Orb::Name name() const;
  Orb::Ptr<GuestWatch::LogicalSwitch> const& logicalSwitch() const { return logicalSwitch_; }
  void logicalSwitchIs(Orb::Ptr<GuestWatch::LogicalSwitch> const& ls) { logicalSwitch_ = ls; }
  // The published switch's role for the port group `name` (made for `portGroup` when absent).
  Orb::Ptr<GuestWatch::LogicalSwitchRole> roleIs(Orb::Name const& name,
                                                 Orb::Ptr<GuestWatch::PortGroup const> const& portGroup);

  void handleInitialized();
  void handleDisplayName();
  void handleVni();
  // The segment's network scope is the switch's transport zone.
  void handleNetworkScope() { handleTransportZone(); }
  void handleTransportZone();
  void handleDvsPortGroup(Orb::Name const& name);
  void handleDvsPortGroup();
  // The VTEP under `key` has gone: each role bound to it waits for the next one.
  void handleVtepDel(Orb::Name const& key);
  // The status port group `name` holds another role than this switch's for it (given back by another segment
  // that listed it too, or made again under its key): bound again when the segment lists it.
  void handlePortGroupUnbound(Orb::Name const& name);
  void doDestroy();

  // The resolvers, keyed by port-group name. Is keeps the one on the same inputs and replaces one on other
  // inputs; Del switches the removed one off and hands it back, so that one removing itself lives on until
  // its handler returns.
  Orb::Ptr<LSPortGroupResolverSm> roleResolverSm(Orb::Name const& name) const { return roleResolverSm_(name); }
  Orb::Ptr<LSPortGroupResolverSm> roleResolverSmIs(Orb::Name const& name, Orb::Ptr<GuestWatch::Status> const& status);
  Orb::Ptr<LSPortGroupResolverSm> roleResolverSmDel(Orb::Name const& name) { return endedDel(roleResolverSm_, name); }
  std::size_t roleResolverSms() const { return roleResolverSm_.size(); }

  Orb::Ptr<VtepSwitchRefResolverSm> vtepSwitchRefResolverSm(Orb::Name const& name) const {
    return vtepSwitchRefResolverSm_(name);
  }
  Orb::Ptr<VtepSwitchRefResolverSm> vtepSwitchRefResolverSmIs(Orb::Ptr<GuestWatch::PortGroup const> const& portGroup);
  Orb::Ptr<VtepSwitchRefResolverSm> vtepSwitchRefResolverSmDel(Orb::Name const& name) {
    return endedDel(vtepSwitchRefResolverSm_, name);
  }
  std::size_t vtepSwitchRefResolverSms() const { return vtepSwitchRefResolverSm_.size(); }

  Orb::Ptr<VtepResolverSm> vtepResolverSm(Orb::Name const& name) const { return vtepResolverSm_(name); }
  Orb::Ptr<VtepResolverSm> vtepResolverSmIs(Orb::Ptr<GuestWatch::LogicalSwitchRole> const& logicalSwitch,
                                            Orb::Ptr<GuestWatch::Status const> const& status);
  Orb::Ptr<VtepResolverSm> vtepResolverSmDel(Orb::Name const& name) { return endedDel(vtepResolverSm_, name); }
  std::size_t vtepResolverSms() const { return vtepResolverSm_.size(); }

 private:
  // Gives a status port group that still holds this switch's role for `name` a standard role again; whether
  // it did.
  bool restoreStandardRole(Orb::Name const& name);
  // The switch's role for `name` goes, with its resolvers.
  void roleDel(Orb::Name const& name);
  // A port group this switch gave back is bound by the other segments that list it.
  void boundByOthersIs(Orb::Name const& name) const;

  Orb::ChildMap<Orb::Name, LSPortGroupResolverSm> roleResolverSm_;
  Orb::ChildMap<Orb::Name, VtepResolverSm> vtepResolverSm_;
  Orb::ChildMap<Orb::Name, VtepSwitchRefResolverSm> vtepSwitchRefResolverSm_;
  Orb::Ptr<GuestWatch::LogicalSwitch> logicalSwitch_;
};

}  // namespace GuestWatch
