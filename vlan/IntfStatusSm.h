#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/switch/BrixUtils.h"
#include "vlan/PortGroupSm.h"

namespace GuestWatch::Vlan {

class VlanSm;

// Keeps one switch interface's VLANs: one port-group watcher per segment of the interface entry, and the
// interface's allowed VLANs recomputed whenever its port groups or their VLANs change.
class IntfStatusSm : public Orb::StateMachine<IntfStatusSm> {
 public:
  using Ptr = Orb::Ptr<IntfStatusSm>;
  // By segment name, which is the port group's key: a removal always finds its watcher.
  using PortGroupSmMap = Orb::ChildMap<Orb::Name, PortGroupSm>;

  struct Inputs {
    Orb::Input<"intfStatus", Orb::Ptr<GuestWatch::IntfStatus const>> intfStatus;
    Orb::Input<"parent", VlanSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbIntfStatus : public Orb::Reactor<IntfStatusSm, GuestWatch::IntfStatus::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onPortGroupSegment(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handlePortGroup(n); });
    }
    void onPortGroupSegmentorbImmediate() override {
      forward([](auto& sm) { sm.handlePortGroup(); });
    }

   protected:
    void orbReplay() override { onPortGroupSegmentorbImmediate(); }
  };

  explicit IntfStatusSm(Inputs const& in);
  ~IntfStatusSm() override;
  auto orbParts() { return std::tie(orbIntfStatus_, portGroupSm_); }
  Inputs inputs() const { return {intfStatus(), parent_}; }

  Orb::Ptr<GuestWatch::IntfStatus const> intfStatus() const { return orbIntfStatus_.notifier(); }
  // The interface's name, as the outputs key it.
  Orb::String8 const& name() const { return name_; }
  VlanSm* parent() const { return parent_; }
  PortGroupSm::Ptr portGroupSm(Orb::Name const& name) const { return portGroupSm_(name); }
  std::size_t portGroupSms() const { return portGroupSm_.size(); }

  // Start-up: builds the port-group watchers and computes the interface.
  void handleInitialized();
  void handlePortGroup(Orb::Name const& name);
  void handlePortGroup();
  // Recomputes the interface's VLANs from its port groups: membership table, VLANs in use, bridging input,
  // messages for vCenter.
  void doUpdateAllowedVlans();
  // The interface entry went: the interface leaves every output.
  void destroy();

 private:
  Orb::ReactorSlot<OrbIntfStatus> orbIntfStatus_;
  PortGroupSmMap portGroupSm_;
  VlanSm* parent_;
  Orb::String8 name_;
  // The VLANs of the membership table that hold this interface, so that a computation finds them without
  // a lookup in every entry. Read from the table at start-up: a watcher rebuilt under a kept name finds
  // its interface's memberships there.
  BrixUtils::VlanIdSet::Ptr memberOf_{new BrixUtils::VlanIdSet()};
};

inline IntfStatusSm::Ptr intfStatusSmFactory(IntfStatusSm::Inputs const& in) { return Orb::make<IntfStatusSm>(in); }

}  // namespace GuestWatch::Vlan
