#pragma once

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
// CDP configuration and the Ethernet and port-channel status directories of the switch.
class HostNwInfoSm : public Orb::StateMachine<HostNwInfoSm> {
 public:
  using Ptr = Orb::Ptr<HostNwInfoSm>;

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
  };
  class OrbCdpConfig : public Orb::Reactor<HostNwInfoSm, Cdp::CdpConfig::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };
  class OrbEthLagIntfStatusDir : public Orb::Reactor<HostNwInfoSm, Interface::EthLagIntfStatusDir::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };
  class OrbClock : public Orb::Reactor<HostNwInfoSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // Keeps the inputs and binds one reactor on each watched input that is present; runs no handler.
  // The owner then runs handleInitialized() and switches the machine on.
  explicit HostNwInfoSm(Inputs const& in);
  ~HostNwInfoSm() override;
  auto orbParts() { return std::tie(orbEthPhyIntfStatusDir_, orbCdpConfig_, orbEthLagIntfStatusDir_, orbClock_); }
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

  // Whole-collection passes over the CDP interface and port-channel names.
  void handleCdpIntfNames();
  void handleCdpLagNames();
  void handleInitialized();

 private:
  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<GuestWatchSessSm> guestWatchSessSm_;
  Orb::Ptr<Status> status_;
  Orb::ReactorSlot<OrbEthPhyIntfStatusDir> orbEthPhyIntfStatusDir_;
  Orb::ReactorSlot<OrbCdpConfig> orbCdpConfig_;
  Orb::Ptr<VmwareVI::VI> vi_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  Orb::ReactorSlot<OrbEthLagIntfStatusDir> orbEthLagIntfStatusDir_;
  Orb::ReactorSlot<OrbClock> orbClock_;
};

// A new machine, initialised and switched on.
inline HostNwInfoSm::Ptr hostNwInfoSmFactory(HostNwInfoSm::Inputs const& in) { return Orb::make<HostNwInfoSm>(in); }

}  // namespace GuestWatch
