#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/switch/Lan.h"
#include "platform/switch/SwitchInterface.h"

namespace GuestWatch {

class HostNwInfoSm;

// Keeps the interface-to-host map entry and the status entry of one CDP-enabled Ethernet interface in step
// with its forwarding model and link; leaves a port-channel member's entries to the port-channel watcher.
// Its start-up does not set `initialized`: the link handler waits for the owner's flag instead.
class EthIntfStatusSm : public Orb::StateMachine<EthIntfStatusSm> {
 public:
  using Ptr = Orb::Ptr<EthIntfStatusSm>;

  struct Inputs {
    Orb::Input<"intfStatus", Orb::Ptr<Interface::EthIntfStatus const>> intfStatus;
    Orb::Input<"parent", HostNwInfoSm*> parent;
    bool operator==(Inputs const&) const = default;
  };

  class OrbIntfStatus : public Orb::Reactor<EthIntfStatusSm, Interface::EthIntfStatus::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onForwardingModel() override {
      forward([](auto& sm) { sm.handleForwardingModel(); });
    }
    void onLinkStatus() override {
      forward([](auto& sm) { sm.handleLinkStatus(); });
    }

   protected:
    void orbReplay() override {
      onLinkStatus();
      onForwardingModel();
    }
  };

  explicit EthIntfStatusSm(Inputs const& in);
  ~EthIntfStatusSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbIntfStatus_); }
  Inputs inputs() const { return {intfStatus(), parent_}; }

  Orb::Ptr<Interface::EthIntfStatus const> intfStatus() const { return orbIntfStatus_.notifier(); }
  void intfStatusIs(Orb::Ptr<Interface::EthIntfStatus const> const& s) { orbIntfStatus_.is(s, this); }
  Orb::Ptr<Interface::EthIntfStatus const> intfStatusDel() { return orbIntfStatus_.del(); }
  HostNwInfoSm* parent() const { return parent_; }
  Lan::IntfId const& intfId() const { return intfId_; }

  void handleInitialized() { handleForwardingModel(); }
  void handleForwardingModel();
  void handleLinkStatus();
  // Removes the interface's entries unless a port-channel owns them; the owner calls it once the watcher
  // has left its collection.
  void doDestroy();

 private:
  Orb::Name name() const { return intfId_.name(); }
  bool lagMember() const;

  Orb::ReactorSlot<OrbIntfStatus> orbIntfStatus_;
  HostNwInfoSm* parent_;
  Lan::IntfId intfId_;
};

inline EthIntfStatusSm::Ptr ethIntfStatusSmFactory(Orb::Ptr<Interface::EthIntfStatus const> const& intfStatus,
                                                   HostNwInfoSm* parent) {
  return Orb::make<EthIntfStatusSm>(EthIntfStatusSm::Inputs{intfStatus, parent});
}

}  // namespace GuestWatch
