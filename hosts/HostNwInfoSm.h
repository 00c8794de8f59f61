#pragma once

#include "hosts/EthIntfStatusSm.h"
#include "hosts/EthLagIntfStatusSm.h"
#include "platform/orb/Clock.h"
#include "platform/orb/StateMachine.h"
#include "platform/status/Status.h"
#include "platform/switch/SwitchCdp.h"
#include "platform/switch/SwitchInterface.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"

namespace Bridging {
class Config;
}
namespace GuestWatch {

struct HostNwInfoSmInputs {
  Orb::Ptr<Bridging::Config const> bridgingConfig;
  Orb::Ptr<GuestWatchSessSm> guestWatchSessSm;
  Orb::Ptr<Status> status;
  Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> ethPhyIntfStatusDir;
  Orb::Ptr<Cdp::CdpConfig const> cdpConfig;
  Orb::Ptr<VmwareVI::VI> vi;
  Orb::Ptr<VmwareVI::SoapThread> soapThread;
  Orb::Ptr<Interface::EthLagIntfStatusDir const> ethLagIntfStatusDir;
  Orb::Ptr<Orb::Clock const> clock;  // the query's timer
  bool operator==(HostNwInfoSmInputs const&) const = default;
};

// The switch-interface side of the correlation of switch interfaces with ESX host uplinks: follows the
// CDP configuration and the Ethernet and port-channel status directories of the switch with one watcher per
// tracked interface, and runs the periodic host network-information query. Another
// directory or configuration replays its whole-collection passes.
class HostNwInfoSm
    : public Orb::StateMachine<
          HostNwInfoSm, HostNwInfoSmInputs,
          Orb::Watch<&HostNwInfoSmInputs::ethPhyIntfStatusDir, Interface::AllEthPhyIntfStatusDir::kIntfStatusAttr>,
          Orb::Watch<&HostNwInfoSmInputs::cdpConfig, Cdp::CdpConfig::kIntfNamesAttr, Cdp::CdpConfig::kLagNamesAttr>,
          Orb::Watch<&HostNwInfoSmInputs::ethLagIntfStatusDir, Interface::EthLagIntfStatusDir::kIntfStatusAttr>,
          Orb::Watch<&HostNwInfoSmInputs::clock>> {
 public:
  using Ptr = Orb::Ptr<HostNwInfoSm>;
  using EthIntfStatusSmMap = Orb::ChildMap<Lan::IntfId, EthIntfStatusSm>;
  using EthLagIntfStatusSmMap = Orb::ChildMap<Lan::IntfId, EthLagIntfStatusSm>;

  static constexpr double kQueryPeriod = 30.0;

  // Binds one reactor on each watched input that is present; runs no handler. The owner then runs
  // handleInitialized() and switches the machine on.
  using StateMachine::StateMachine;
  ~HostNwInfoSm() override { orbTearDown(); }
  // Switching order; the clock comes last so that no query runs among half-switched watchers. Teardown
  // drops the port-channel watchers before the Ethernet ones, without their doDestroy().
  auto orbParts() { return std::tie(ethLagIntfStatusSm_, ethIntfStatusSm_, orbWatched<&Inputs::clock>()); }

  // One watcher per tracked interface, keyed by the id of the status it watches. xIs keeps the watcher of
  // the same status and refuses another status under a key in use; xDel runs nothing of the watcher.
  Orb::Ptr<EthIntfStatusSm> ethIntfStatusSm(Lan::IntfId const& id) const { return ethIntfStatusSm_(id); }
  Orb::Ptr<EthIntfStatusSm> ethIntfStatusSmIs(Orb::Ptr<Interface::EthIntfStatus const> const& intfStatus) {
    return ethIntfStatusSm_.is(Orb::validPtr(intfStatus)->intfId(), EthIntfStatusSm::Inputs{intfStatus, this});
  }
  Orb::Ptr<EthIntfStatusSm> ethIntfStatusSmDel(Lan::IntfId const& id) { return ethIntfStatusSm_.del(id); }
  EthIntfStatusSmMap::Iterator<HostNwInfoSm> ethIntfStatusSmIterator() { return ethIntfStatusSm_.iterator(Ptr(this)); }
  std::size_t ethIntfStatusSms() const { return ethIntfStatusSm_.size(); }

  Orb::Ptr<EthLagIntfStatusSm> ethLagIntfStatusSm(Lan::IntfId const& id) const { return ethLagIntfStatusSm_(id); }
  Orb::Ptr<EthLagIntfStatusSm> ethLagIntfStatusSmIs(
      Orb::Ptr<Interface::EthLagIntfStatus const> const& ethLagIntfStatus) {
    return ethLagIntfStatusSm_.is(Orb::validPtr(ethLagIntfStatus)->intfId(),
                                  EthLagIntfStatusSm::Inputs{ethLagIntfStatus, this});
  }
  Orb::Ptr<EthLagIntfStatusSm> ethLagIntfStatusSmDel(Lan::IntfId const& id) { return ethLagIntfStatusSm_.del(id); }
  EthLagIntfStatusSmMap::Iterator<HostNwInfoSm> ethLagIntfStatusSmIterator() {
    return ethLagIntfStatusSm_.iterator(Ptr(this));
  }
  std::size_t ethLagIntfStatusSms() const { return ethLagIntfStatusSm_.size(); }

  // Per key: the tracking rule for that id.
  void handleIntfNames(Lan::IntfId const& id);
  void handleLagNames(Lan::IntfId const& id);
  void handleEthIntfStatus(Lan::IntfId const& id);
  void handleEthLagIntfStatus(Lan::IntfId const& id);
  // Full passes: the rule for every CDP key, then the sweep of the status entries no enabled interface
  // accounts for.
  void handleIntfNames();
  void handleLagNames();
  // The rule for every id of the directory or of the watchers.
  void handleEthIntfStatus();
  void handleEthLagIntfStatus();
  // A status of the Ethernet or of the port-channel directory (the notifier says which).
  void handleIntfStatus(Interface::AllEthPhyIntfStatusDir const&, Lan::IntfId const& id) { handleEthIntfStatus(id); }
  void handleIntfStatus(Interface::AllEthPhyIntfStatusDir const&) { handleEthIntfStatus(); }
  void handleIntfStatus(Interface::EthLagIntfStatusDir const&, Lan::IntfId const& id) { handleEthLagIntfStatus(id); }
  void handleIntfStatus(Interface::EthLagIntfStatusDir const&) { handleEthLagIntfStatus(); }
  // The interface's map entry, reset; every NIC still naming this switch and interface forgets it first.
  VmwareVI::IntfToEsxMap::Ptr doCreateIntfToEsxMap(Orb::String8 const& intfName);
  // The host network-information query with the clean-up countdown; re-arms the timer.
  void handleTime();
  void handleInitialized();

 private:
  void countDown();
  void queueQuery();

  EthLagIntfStatusSmMap ethLagIntfStatusSm_;
  EthIntfStatusSmMap ethIntfStatusSm_;
};

// The tracking rules: a watcher exists under an id exactly while the CDP configuration enables it and its
// directory holds a status for it, and it watches that very status.
void handleCdpConfigOrIntfStatus(HostNwInfoSm::Ptr const& sm, Lan::IntfId const& id);
void handleCdpConfigOrLagIntfStatus(HostNwInfoSm::Ptr const& sm, Lan::IntfId const& id);

// A new machine, initialised and switched on.
inline HostNwInfoSm::Ptr hostNwInfoSmFactory(HostNwInfoSm::Inputs const& in) { return Orb::make<HostNwInfoSm>(in); }

}  // namespace GuestWatch
