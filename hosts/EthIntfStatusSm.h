#pragma once

#include "platform/orb/StateMachine.h"
#include "platform/switch/Lan.h"
#include "platform/switch/SwitchInterface.h"

namespace GuestWatch {

class HostNwInfoSm;

struct EthIntfStatusSmInputs {
  Orb::Input<"intfStatus", Orb::Ptr<Interface::EthIntfStatus const>> intfStatus;
  Orb::Input<"parent", HostNwInfoSm*> parent;
  bool operator==(EthIntfStatusSmInputs const&) const = default;
};

// Keeps the interface-to-host map entry and the status entry of one CDP-enabled Ethernet interface in step
// with its forwarding model and link; leaves a port-channel member's entries to the port-channel watcher.
// Its start-up does not set `initialized`: the link handler waits for the owner's flag instead.
class EthIntfStatusSm
    : public Orb::StateMachine<EthIntfStatusSm, EthIntfStatusSmInputs,
                               Orb::Watch<&EthIntfStatusSmInputs::intfStatus, Interface::EthIntfStatus::kLinkStatusAttr,
                                          Interface::EthIntfStatus::kForwardingModelAttr>> {
 public:
  using Ptr = Orb::Ptr<EthIntfStatusSm>;

  explicit EthIntfStatusSm(Inputs const& in)
      : StateMachine(in), intfId_(in.intfStatus.value ? in.intfStatus->intfId() : Lan::IntfId()) {}
  ~EthIntfStatusSm() override { orbTearDown(); }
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

  Lan::IntfId intfId_;
};

inline EthIntfStatusSm::Ptr ethIntfStatusSmFactory(Orb::Ptr<Interface::EthIntfStatus const> const& intfStatus,
                                                   HostNwInfoSm* parent) {
  return Orb::make<EthIntfStatusSm>(EthIntfStatusSm::Inputs{intfStatus, parent});
}

}  // namespace GuestWatch
