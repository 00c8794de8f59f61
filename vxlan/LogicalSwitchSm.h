#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "vxlan/LogicalSwitchResolvers.h"
#include "vxlan/ResolverMap.h"

namespace GuestWatch {

class GuestWatchSessSm;
class VxlanSegmentSm;

// Publishes one vShield segment as a logical switch and binds each of its port groups, waiting through its
// resolvers for what is still missing. The published entry lives as long as the machine.
class LogicalSwitchSm : public Orb::StateMachine<LogicalSwitchSm> {
 public:
  using Ptr = Orb::Ptr<LogicalSwitchSm>;

  struct Inputs {
    Orb::Input<"vxlanSegment", Orb::Ptr<VmwareVI::VxlanSegment const>> vxlanSegment;
    Orb::Input<"guestWatchSm", GuestWatchSessSm*> guestWatchSm;
    // The owner, told of the roles made and gone; it does not own it.
    Orb::Input<"parent", VxlanSegmentSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbVxlanSegment : public Orb::Reactor<LogicalSwitchSm, VmwareVI::VxlanSegment::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onDisplayName() override {
      forward([](auto& sm) { sm.handleDisplayName(); });
    }
    void onVni() override {
      forward([](auto& sm) { sm.handleVni(); });
    }
    void onNetworkScope() override {
      forward([](auto& sm) { sm.handleTransportZone(); });
    }
    void onDvsPortGroup(Orb::String8 const& n) override {
      forward([&](auto& sm) { sm.handleDvsPortGroup(Orb::Name(n)); });
    }
    void onDvsPortGrouporbImmediate() override {
      forward([](auto& sm) { sm.handleDvsPortGroup(); });
    }

   protected:
    void orbReplay() override {
      onDvsPortGrouporbImmediate();
      onDisplayName();
      onVni();
      onNetworkScope();
    }
  };

  explicit LogicalSwitchSm(Inputs const& in);
  // The published entry goes first (doDestroy), then the resolvers.
  ~LogicalSwitchSm() override;
  auto orbParts() { return std::tie(orbVxlanSegment_, roleResolverSm_, vtepResolverSm_, vtepSwitchRefResolverSm_); }
  Inputs inputs() const { return {vxlanSegment(), guestWatchSm(), parent_}; }
  // The owner going: it is told of nothing more.
  void parentDel() { parent_ = nullptr; }

  Orb::Ptr<VmwareVI::VxlanSegment const> vxlanSegment() const { return orbVxlanSegment_.notifier(); }
  GuestWatchSessSm* guestWatchSm() const { return guestWatchSm_; }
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

  Orb::ReactorSlot<OrbVxlanSegment> orbVxlanSegment_;
  GuestWatchSessSm* guestWatchSm_;
  VxlanSegmentSm* parent_;
  Orb::ChildMap<Orb::Name, LSPortGroupResolverSm> roleResolverSm_;
  Orb::ChildMap<Orb::Name, VtepResolverSm> vtepResolverSm_;
  Orb::ChildMap<Orb::Name, VtepSwitchRefResolverSm> vtepSwitchRefResolverSm_;
  Orb::Ptr<GuestWatch::LogicalSwitch> logicalSwitch_;
};

}  // namespace GuestWatch
