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

// The switch-interface side of the correlation of switch interfaces with ESX host uplinks: follows the
// CDP configuration and the Ethernet and port-channel status directories of the switch with one watcher per
// tracked interface, and runs the periodic host network-information query.
class HostNwInfoSm : public Orb::StateMachine<HostNwInfoSm> {
 public:
  using Ptr = Orb::Ptr<HostNwInfoSm>;
  using EthIntfStatusSmMap = Orb::ChildMap<Lan::IntfId, EthIntfStatusSm>;
  using EthLagIntfStatusSmMap = Orb::ChildMap<Lan::IntfId, EthLagIntfStatusSm>;

  static constexpr double kQueryPeriod = 30.0;

  struct Inputs {
    Orb::Ptr<Bridging::Config const> bridgingConfig;
    Orb::Ptr<GuestWatchSessSm> guestWatchSessSm;
    Orb::Ptr<Status> status;
    Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> ethPhyIntfStatusDir;
    Orb::Ptr<Cdp::CdpConfig const> cdpConfig;
    Orb::Ptr<VmwareVI::VI> vi;
    Orb::Ptr<VmwareVI::SoapThread> soapThread;
    Orb::Ptr<Interface::EthLagIntfStatusDir const> ethLagIntfStatusDir;
    Orb::Ptr<Orb::Clock const> clock;
    bool operator==(Inputs const&) const = default;
  };

  class OrbEthPhyIntfStatusDir : public Orb::Reactor<HostNwInfoSm, Interface::AllEthPhyIntfStatusDir::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onIntfStatus(Lan::IntfId const& id) override {
      forward([&](auto& sm) { sm.handleEthIntfStatus(id); });
    }
    void onIntfStatusorbImmediate() override {
      forward([](auto& sm) { sm.handleEthIntfStatus(); });
    }

   protected:
    void orbReplay() override { onIntfStatusorbImmediate(); }
  };
  class OrbCdpConfig : public Orb::Reactor<HostNwInfoSm, Cdp::CdpConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onIntfNames(Lan::IntfId const& id) override {
      forward([&](auto& sm) { sm.handleCdpIntfNames(id); });
    }
    void onIntfNamesorbImmediate() override {
      forward([](auto& sm) { sm.handleCdpIntfNames(); });
    }
    void onLagNames(Lan::IntfId const& id) override {
      forward([&](auto& sm) { sm.handleCdpLagNames(id); });
    }
    void onLagNamesorbImmediate() override {
      forward([](auto& sm) { sm.handleCdpLagNames(); });
    }

   protected:
    // The second pass runs only while the reactor is still alive: forward checks again.
    void orbReplay() override {
      onIntfNamesorbImmediate();
      onLagNamesorbImmediate();
    }
  };
  class OrbEthLagIntfStatusDir : public Orb::Reactor<HostNwInfoSm, Interface::EthLagIntfStatusDir::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onIntfStatus(Lan::IntfId const& id) override {
      forward([&](auto& sm) { sm.handleEthLagIntfStatus(id); });
    }
    void onIntfStatusorbImmediate() override {
      forward([](auto& sm) { sm.handleEthLagIntfStatus(); });
    }

   protected:
    void orbReplay() override { onIntfStatusorbImmediate(); }
  };
  class OrbClock : public Orb::Reactor<HostNwInfoSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override {
      forward([](auto& sm) { sm.handleClock(); });
    }

   protected:
    void orbReplay() override { onTime(); }
  };

  // Keeps the inputs and binds one reactor on each watched input that is present; runs no handler.
  // The owner then runs handleInitialized() and switches the machine on.
  explicit HostNwInfoSm(Inputs const& in);
  ~HostNwInfoSm() override;
  // Switching order; the clock comes last so that no query runs among half-switched watchers. Teardown
  // drops the port-channel watchers before the Ethernet ones, without their doDestroy().
  auto orbParts() {
    return std::tie(orbEthPhyIntfStatusDir_, orbCdpConfig_, orbEthLagIntfStatusDir_, ethLagIntfStatusSm_,
                    ethIntfStatusSm_, orbClock_);
  }
  Inputs inputs() const {
    return {bridgingConfig_, guestWatchSessSm_,     status_, ethPhyIntfStatusDir(), cdpConfig(), vi_,
            soapThread_,     ethLagIntfStatusDir(), clock()};
  }

  Orb::Ptr<Bridging::Config const> const& bridgingConfig() const { return bridgingConfig_; }
  Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm() const { return guestWatchSessSm_; }
  Orb::Ptr<Status> const& status() const { return status_; }
  // Watched inputs read back as the entity their reactor is bound to, empty without one.
  Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> ethPhyIntfStatusDir() const {
    return orbEthPhyIntfStatusDir_.notifier();
  }
  Orb::Ptr<Cdp::CdpConfig const> cdpConfig() const { return orbCdpConfig_.notifier(); }
  Orb::Ptr<VmwareVI::VI> const& vi() const { return vi_; }
  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return soapThread_; }
  Orb::Ptr<Interface::EthLagIntfStatusDir const> ethLagIntfStatusDir() const {
    return orbEthLagIntfStatusDir_.notifier();
  }
  Orb::Ptr<Orb::Clock const> clock() const { return orbClock_.notifier(); }
  // The query's timer: its timeMin is when the next periodic run is due; empty without a clock.
  Orb::Ptr<OrbClock> const& orbClock() const { return orbClock_.reactor(); }

  // Rebinding a watched input to another entity replays its handlers; none drops the reactor.
  void ethPhyIntfStatusDirIs(Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> const& d) {
    orbEthPhyIntfStatusDir_.is(d, this);
  }
  void cdpConfigIs(Orb::Ptr<Cdp::CdpConfig const> const& c) { orbCdpConfig_.is(c, this); }
  void ethLagIntfStatusDirIs(Orb::Ptr<Interface::EthLagIntfStatusDir const> const& d) {
    orbEthLagIntfStatusDir_.is(d, this);
  }
  void clockIs(Orb::Ptr<Orb::Clock const> const& c) { orbClock_.is(c, this); }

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
  void handleCdpIntfNames(Lan::IntfId const& id);
  void handleCdpLagNames(Lan::IntfId const& id);
  void handleEthIntfStatus(Lan::IntfId const& id);
  void handleEthLagIntfStatus(Lan::IntfId const& id);
  // Full passes: the rule for every CDP key, then the sweep of the status entries no enabled interface
  // accounts for.
  void handleCdpIntfNames();
  void handleCdpLagNames();
  // The rule for every id of the directory or of the watchers.
  void handleEthIntfStatus();
  void handleEthLagIntfStatus();
  // The interface's map entry, reset; every NIC still naming this switch and interface forgets it first.
  VmwareVI::IntfToEsxMap::Ptr doCreateIntfToEsxMap(Orb::String8 const& intfName);
  // The host network-information query with the clean-up countdown; re-arms the timer.
  void handleClock();
  void handleInitialized();

 private:
  void countDown();
  void queueQuery();

  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<GuestWatchSessSm> guestWatchSessSm_;
  Orb::Ptr<Status> status_;
  Orb::ReactorSlot<OrbEthPhyIntfStatusDir> orbEthPhyIntfStatusDir_;
  Orb::ReactorSlot<OrbCdpConfig> orbCdpConfig_;
  Orb::Ptr<VmwareVI::VI> vi_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  Orb::ReactorSlot<OrbEthLagIntfStatusDir> orbEthLagIntfStatusDir_;
  Orb::ReactorSlot<OrbClock> orbClock_;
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
