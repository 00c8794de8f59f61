#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/switch/Lan.h"
#include "platform/switch/SwitchInterface.h"

namespace GuestWatch {

class HostNwInfoSm;

// Gives every member of one CDP-enabled port-channel a map entry and a status entry labelled with the
// port-channel's name, runs the host query at once on every join and leave, and flags a member that left
// for the query's clean-up unless its own Ethernet watcher follows it.
class EthLagIntfStatusSm : public Orb::StateMachine<EthLagIntfStatusSm> {
 public:
  using Ptr = Orb::Ptr<EthLagIntfStatusSm>;

  struct Inputs {
    Orb::Input<"ethLagIntfStatus", Orb::Ptr<Interface::EthLagIntfStatus const>> ethLagIntfStatus;
    Orb::Input<"parent", HostNwInfoSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEthLagIntfStatus : public Orb::Reactor<EthLagIntfStatusSm, Interface::EthLagIntfStatus::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onMember(Lan::IntfId const& id) override {
      forward([&](auto& sm) { sm.handleMember(id); });
    }
    void onMemberorbImmediate() override {
      forward([](auto& sm) { sm.handleMember(); });
    }

   protected:
    // Each member's immediate query runs once: the loop's replay, queued by the binding, is dropped.
    void orbReplay() override {
      onMemberorbImmediate();
      orbReplayTaken();
    }
  };

  explicit EthLagIntfStatusSm(Inputs const& in);
  ~EthLagIntfStatusSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbEthLagIntfStatus_); }
  Inputs inputs() const { return {ethLagIntfStatus(), parent_}; }

  Orb::Ptr<Interface::EthLagIntfStatus const> ethLagIntfStatus() const { return orbEthLagIntfStatus_.notifier(); }
  void ethLagIntfStatusIs(Orb::Ptr<Interface::EthLagIntfStatus const> const& s) { orbEthLagIntfStatus_.is(s, this); }
  Orb::Ptr<Interface::EthLagIntfStatus const> ethLagIntfStatusDel() { return orbEthLagIntfStatus_.del(); }
  HostNwInfoSm* parent() const { return parent_; }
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

  Orb::ReactorSlot<OrbEthLagIntfStatus> orbEthLagIntfStatus_;
  HostNwInfoSm* parent_;
  Lan::IntfId intfId_;
};

inline EthLagIntfStatusSm::Ptr ethLagIntfStatusSmFactory(
    Orb::Ptr<Interface::EthLagIntfStatus const> const& ethLagIntfStatus, HostNwInfoSm* parent) {
  return Orb::make<EthLagIntfStatusSm>(EthLagIntfStatusSm::Inputs{ethLagIntfStatus, parent});
}

}  // namespace GuestWatch
