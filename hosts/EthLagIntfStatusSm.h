#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/switch/Lan.h"
#include "platform/switch/SwitchInterface.h"

namespace GuestWatch {

class HostNwInfoSm;

struct EthLagIntfStatusSmInputs {
  Orb::Input<"ethLagIntfStatus", Orb::Ptr<Interface::EthLagIntfStatus const>> ethLagIntfStatus;
  Orb::Input<"parent", HostNwInfoSm*> parent;
  bool operator==(EthLagIntfStatusSmInputs const&) const = default;
};

// Gives every member of one CDP-enabled port-channel a map entry and a status entry labelled with the
// port-channel's name, runs the host query at once on every join and leave, and flags a member that left
// for the query's clean-up unless its own Ethernet watcher follows it. Another port-channel status takes
// its members in, each with its immediate query once: the loop's replay, queued by the binding, is dropped.
class EthLagIntfStatusSm
    : public Orb::StateMachine<EthLagIntfStatusSm, EthLagIntfStatusSmInputs,
                               Orb::Watch<&EthLagIntfStatusSmInputs::ethLagIntfStatus,
                                          Interface::EthLagIntfStatus::kMemberAttr, Orb::kTakesLoopReplay>> {
 public:
  using Ptr = Orb::Ptr<EthLagIntfStatusSm>;

  explicit EthLagIntfStatusSm(Inputs const& in)
      : StateMachine(in), intfId_(in.ethLagIntfStatus.value ? in.ethLagIntfStatus->intfId() : Lan::IntfId()) {}
  ~EthLagIntfStatusSm() override { orbTearDown(); }
  Lan::IntfId const& intfId() const { return intfId_; }

  // Creates the port-channel's own status entry, then takes every member in.
  void handleInitialized();
  void handleMember(Lan::IntfId const& id);
  void handleMember();
  // Removes the entries of the port-channel and of the members no Ethernet watcher follows.
  void doDestroy();

 private:
  Orb::Name name() const { return intfId_.name(); }
  void memberJoined(Orb::Name const& member);
  void memberLeft(Lan::IntfId const& id);

  Lan::IntfId intfId_;
};

inline EthLagIntfStatusSm::Ptr ethLagIntfStatusSmFactory(
    Orb::Ptr<Interface::EthLagIntfStatus const> const& ethLagIntfStatus, HostNwInfoSm* parent) {
  return Orb::make<EthLagIntfStatusSm>(EthLagIntfStatusSm::Inputs{ethLagIntfStatus, parent});
}

}  // namespace GuestWatch
