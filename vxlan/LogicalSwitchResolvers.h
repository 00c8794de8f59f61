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

struct LSPortGroupResolverSmInputs {
  Orb::Input<"name", Orb::Name> name;
  Orb::Input<"status", Orb::Ptr<GuestWatch::Status>> status;
  Orb::Input<"parent", LogicalSwitchSm*> parent;
  bool operator==(LSPortGroupResolverSmInputs const&) const = default;
};

// Waits for the status port group of its name. Another status replays the whole-collection pass.
class LSPortGroupResolverSm
    : public Orb::StateMachine<LSPortGroupResolverSm, LSPortGroupResolverSmInputs,
                               Orb::Watch<&LSPortGroupResolverSmInputs::status, GuestWatch::Status::kPortGroupAttr>> {
 public:
  using Ptr = Orb::Ptr<LSPortGroupResolverSm>;
  using StateMachine::StateMachine;
  ~LSPortGroupResolverSm() override { orbTearDown(); }

  Orb::Name const& name() const { return in_.name; }

  void handlePortGroup(Orb::Name const& key);
  void handlePortGroup();
};

struct VtepSwitchRefResolverSmInputs {
  Orb::Input<"portGroup", Orb::Ptr<GuestWatch::PortGroup const>> portGroup;
  Orb::Input<"parent", LogicalSwitchSm*> parent;
  bool operator==(VtepSwitchRefResolverSmInputs const&) const = default;
};

// Waits for a bound port group's switch reference. Another port group replays it.
class VtepSwitchRefResolverSm
    : public Orb::StateMachine<
          VtepSwitchRefResolverSm, VtepSwitchRefResolverSmInputs,
          Orb::Watch<&VtepSwitchRefResolverSmInputs::portGroup, GuestWatch::PortGroup::kSwitchRefAttr>> {
 public:
  using Ptr = Orb::Ptr<VtepSwitchRefResolverSm>;
  using StateMachine::StateMachine;
  ~VtepSwitchRefResolverSm() override { orbTearDown(); }

  // The port group's name; empty without one.
  Orb::Name name() const;

  void handleSwitchRef();
};

struct VtepResolverSmInputs {
  Orb::Input<"logicalSwitch", Orb::Ptr<GuestWatch::LogicalSwitchRole>> logicalSwitch;
  Orb::Input<"status", Orb::Ptr<GuestWatch::Status const>> status;
  Orb::Input<"parent", LogicalSwitchSm*> parent;
  bool operator==(VtepResolverSmInputs const&) const = default;
};

// Waits for the VTEP of the switch its role's port group is on. Another status replays the whole-collection
// pass.
class VtepResolverSm
    : public Orb::StateMachine<VtepResolverSm, VtepResolverSmInputs,
                               Orb::Watch<&VtepResolverSmInputs::status, GuestWatch::Status::kVtepAttr>> {
 public:
  using Ptr = Orb::Ptr<VtepResolverSm>;
  using StateMachine::StateMachine;
  ~VtepResolverSm() override { orbTearDown(); }

  // The awaited VTEP's key: the switch reference of the role's port group, read now; empty without one.
  Orb::String8 switchRef() const;

  void handleVtep(Orb::Name const& key);
  void handleVtep();
};

}  // namespace GuestWatch
