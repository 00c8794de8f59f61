#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class LogicalSwitchSm;

// Binds a port group the status has to the logical switch: the switch's role for it becomes its role, then
// the role goes on to the VTEP of its switch, or waits for the switch reference.
void assignLogicalSwitch(Orb::Ptr<LogicalSwitchSm> const& logicalSwitchSm,
                         Orb::Ptr<GuestWatch::PortGroup> const& portGroup);
// Points the switch's role for the port group at its switch's VTEP, or waits for that VTEP. Nothing when
// the role has gone.
void assignVtep(Orb::Ptr<LogicalSwitchSm> const& logicalSwitchSm,
                Orb::Ptr<GuestWatch::PortGroup const> const& portGroup);

// The resolvers wait for one missing input each, in a collection of their logical switch keyed by
// port-group name, and end themselves through it once the input has come. Their parent is a plain back
// pointer: the logical switch owns them.

// Waits for the status port group of its name.
class LSPortGroupResolverSm : public Orb::StateMachine<LSPortGroupResolverSm> {
 public:
  using Ptr = Orb::Ptr<LSPortGroupResolverSm>;

  struct Inputs {
    Orb::Input<"name", Orb::Name> name;
    Orb::Input<"status", Orb::Ptr<GuestWatch::Status>> status;
    Orb::Input<"parent", LogicalSwitchSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbStatus : public Orb::Reactor<LSPortGroupResolverSm, GuestWatch::Status::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onPortGroup(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handlePortGroup(n); });
    }
    void onPortGrouporbImmediate() override {
      forward([](auto& sm) { sm.handlePortGroup(); });
    }

   protected:
    void orbReplay() override { onPortGrouporbImmediate(); }
  };

  explicit LSPortGroupResolverSm(Inputs const& in) : name_(in.name), parent_(in.parent) {
    orbStatus_.is(in.status.value, this);
  }
  ~LSPortGroupResolverSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbStatus_); }
  Inputs inputs() const { return {name_, status(), parent_}; }

  Orb::Name const& name() const { return name_; }
  Orb::Ptr<GuestWatch::Status> status() const { return Orb::writable<GuestWatch::Status>(orbStatus_.notifier()); }
  LogicalSwitchSm* parent() const { return parent_; }

  void handlePortGroup(Orb::Name const& key);
  void handlePortGroup();

 private:
  Orb::Name name_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  LogicalSwitchSm* parent_;
};

// Waits for a bound port group's switch reference.
class VtepSwitchRefResolverSm : public Orb::StateMachine<VtepSwitchRefResolverSm> {
 public:
  using Ptr = Orb::Ptr<VtepSwitchRefResolverSm>;

  struct Inputs {
    Orb::Input<"portGroup", Orb::Ptr<GuestWatch::PortGroup const>> portGroup;
    Orb::Input<"parent", LogicalSwitchSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbPortGroup : public Orb::Reactor<VtepSwitchRefResolverSm, GuestWatch::PortGroup::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onSwitchRef() override {
      forward([](auto& sm) { sm.handleSwitchRef(); });
    }

   protected:
    void orbReplay() override { onSwitchRef(); }
  };

  explicit VtepSwitchRefResolverSm(Inputs const& in) : parent_(in.parent) { orbPortGroup_.is(in.portGroup, this); }
  ~VtepSwitchRefResolverSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbPortGroup_); }
  Inputs inputs() const { return {portGroup(), parent_}; }

  Orb::Ptr<GuestWatch::PortGroup const> portGroup() const { return orbPortGroup_.notifier(); }
  LogicalSwitchSm* parent() const { return parent_; }
  // The port group's name; empty without one.
  Orb::Name name() const;

  void handleSwitchRef();

 private:
  Orb::ReactorSlot<OrbPortGroup> orbPortGroup_;
  LogicalSwitchSm* parent_;
};

// Waits for the VTEP of the switch its role's port group is on.
class VtepResolverSm : public Orb::StateMachine<VtepResolverSm> {
 public:
  using Ptr = Orb::Ptr<VtepResolverSm>;

  struct Inputs {
    Orb::Input<"logicalSwitch", Orb::Ptr<GuestWatch::LogicalSwitchRole>> logicalSwitch;
    Orb::Input<"status", Orb::Ptr<GuestWatch::Status const>> status;
    Orb::Input<"parent", LogicalSwitchSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbStatus : public Orb::Reactor<VtepResolverSm, GuestWatch::Status::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVtep(Orb::Name const& n) override {
      forward([&](auto& sm) { sm.handleVtep(n); });
    }
    void onVteporbImmediate() override {
      forward([](auto& sm) { sm.handleVtep(); });
    }

   protected:
    void orbReplay() override { onVteporbImmediate(); }
  };

  explicit VtepResolverSm(Inputs const& in) : logicalSwitch_(in.logicalSwitch), parent_(in.parent) {
    orbStatus_.is(in.status.value, this);
  }
  ~VtepResolverSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbStatus_); }
  Inputs inputs() const { return {logicalSwitch_, status(), parent_}; }

  Orb::Ptr<GuestWatch::LogicalSwitchRole> const& logicalSwitch() const { return logicalSwitch_; }
  Orb::Ptr<GuestWatch::Status const> status() const { return Orb::writable<GuestWatch::Status>(orbStatus_.notifier()); }
  LogicalSwitchSm* parent() const { return parent_; }
  // The awaited VTEP's key: the switch reference of the role's port group, read now; empty without one.
  Orb::String8 switchRef() const;

  void handleVtep(Orb::Name const& key);
  void handleVtep();

 private:
  Orb::Ptr<GuestWatch::LogicalSwitchRole> logicalSwitch_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  LogicalSwitchSm* parent_;
};

}  // namespace GuestWatch
