#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch::Vlan {

class IntfStatusSm;

// Watches one port group behind a switch interface: a change of its VLAN fields recomputes the interface,
// a VM entry added to its segment is reported to vCenter with its VLAN. A segment whose port group is not
// published yet gets a watcher too, which carries no VLAN and reports no VM until the segment is filled
// with its port group: the interface watcher then builds it anew on that port group.
class PortGroupSm : public Orb::StateMachine<PortGroupSm> {
 public:
  using Ptr = Orb::Ptr<PortGroupSm>;

  struct Inputs {
    Orb::Input<"portGroupSegment", Orb::Ptr<GuestWatch::PortGroupSegment const>> portGroupSegment;
    Orb::Input<"portGroup", Orb::Ptr<GuestWatch::PortGroup const>> portGroup;
    Orb::Input<"parent", IntfStatusSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  // VM entries already in the segment, and a replay of them, are not reported: only new ones are.
  class OrbPortGroupSegment : public Orb::Reactor<PortGroupSm, GuestWatch::PortGroupSegment::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVmEntry(Lan::EthAddr const& mac) override {
      forward([&](auto& sm) { sm.handleVmEntry(mac); });
    }
    void onPortGroup() override {
      forward([](auto& sm) { sm.handleSegmentPortGroup(); });
    }
  };
  class OrbPortGroup : public Orb::Reactor<PortGroupSm, GuestWatch::PortGroup::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onAccessVlanId() override {
      forward([](auto& sm) { sm.handleVlanField(); });
    }
    void onTrunk() override {
      forward([](auto& sm) { sm.handleVlanField(); });
    }
    void onTrunkAllowedVlans() override {
      forward([](auto& sm) { sm.handleVlanField(); });
    }

   protected:
    void orbReplay() override { onAccessVlanId(); }
  };

  explicit PortGroupSm(Inputs const& in);
  ~PortGroupSm() override;
  auto orbParts() { return std::tie(orbPortGroupSegment_, orbPortGroup_); }
  Inputs inputs() const { return {portGroupSegment(), portGroup(), parent_}; }

  Orb::Ptr<GuestWatch::PortGroupSegment const> portGroupSegment() const { return orbPortGroupSegment_.notifier(); }
  Orb::Ptr<GuestWatch::PortGroup const> portGroup() const { return orbPortGroup_.notifier(); }
  IntfStatusSm* parent() const { return parent_; }

  void handleInitialized();
  // A VM entry of the segment came or went: a new one is reported to vCenter.
  void handleVmEntry(Lan::EthAddr const& mac);
  // The access VLAN, the mode or the trunk's VLANs changed: the interface is recomputed.
  void handleVlanField();
  // The segment got its port group: the interface watcher replaces this watcher by one on it.
  void handleSegmentPortGroup();

 private:
  Orb::ReactorSlot<OrbPortGroupSegment> orbPortGroupSegment_;
  Orb::ReactorSlot<OrbPortGroup> orbPortGroup_;
  IntfStatusSm* parent_;
};

inline PortGroupSm::Ptr portGroupSmFactory(PortGroupSm::Inputs const& in) { return Orb::make<PortGroupSm>(in); }

}  // namespace GuestWatch::Vlan
