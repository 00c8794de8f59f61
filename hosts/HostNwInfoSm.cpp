#include "hosts/HostNwInfoSm.h"

#include "platform/switch/SwitchBridging.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"
#include "session/SmSupport.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

HostNwInfoSm::HostNwInfoSm(Orb::Ptr<Bridging::Config const> const& bridgingConfig,
                           Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm, Orb::Ptr<Status> const& status,
                           Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> const& ethPhyIntfStatusDir,
                           Orb::Ptr<Cdp::CdpConfig const> const& cdpConfig, Orb::Ptr<VmwareVI::VI> const& vi,
                           Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                           Orb::Ptr<Interface::EthLagIntfStatusDir const> const& ethLagIntfStatusDir,
                           Orb::Ptr<Orb::Clock const> const& clock)
    : bridgingConfig_(bridgingConfig),
      guestWatchSessSm_(guestWatchSessSm),
      status_(status),
      vi_(vi),
      soapThread_(soapThread) {
  if (ethPhyIntfStatusDir)
    orbEthPhyIntfStatusDir_.reactorIs(newReactor<OrbEthPhyIntfStatusDir>(ethPhyIntfStatusDir, this));
  if (cdpConfig) orbCdpConfig_.reactorIs(newReactor<OrbCdpConfig>(cdpConfig, this));
  if (ethLagIntfStatusDir)
    orbEthLagIntfStatusDir_.reactorIs(newReactor<OrbEthLagIntfStatusDir>(ethLagIntfStatusDir, this));
  if (clock) orbClock_.reactorIs(newReactor<OrbClock>(clock, this));
}

HostNwInfoSm::~HostNwInfoSm() {
  zombieReactorsIs(true, orbEthPhyIntfStatusDir_, orbCdpConfig_, orbEthLagIntfStatusDir_, orbClock_);
  orphanReactors(orbEthPhyIntfStatusDir_, orbCdpConfig_, orbEthLagIntfStatusDir_, orbClock_);
}

// The interface watchers are not built yet: the passes have nothing to create.
void HostNwInfoSm::handleCdpIntfNames() {}

void HostNwInfoSm::handleCdpLagNames() {}

void HostNwInfoSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::HostNwInfoSm::handleInitialized()");
  initializedIs(true);
  handleCdpIntfNames();
  handleCdpLagNames();
  GW_TRACE(8, "Done initializing");
}

void HostNwInfoSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on))
    notificationActiveIs(on, orbEthPhyIntfStatusDir_, orbCdpConfig_, orbEthLagIntfStatusDir_, orbClock_);
}

void HostNwInfoSm::orbDoZombieReactors(bool on) {
  zombieStateIs(*this, on, orbEthPhyIntfStatusDir_, orbCdpConfig_, orbEthLagIntfStatusDir_, orbClock_);
}

HostNwInfoSm::Ptr hostNwInfoSmFactory(Orb::Ptr<Bridging::Config const> const& bridgingConfig,
                                      Orb::Ptr<GuestWatchSessSm> const& guestWatchSessSm,
                                      Orb::Ptr<Status> const& status,
                                      Orb::Ptr<Interface::AllEthPhyIntfStatusDir const> const& ethPhyIntfStatusDir,
                                      Orb::Ptr<Cdp::CdpConfig const> const& cdpConfig, Orb::Ptr<VmwareVI::VI> const& vi,
                                      Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                      Orb::Ptr<Interface::EthLagIntfStatusDir const> const& ethLagIntfStatusDir,
                                      Orb::Ptr<Orb::Clock const> const& clock) {
  return startedSm<HostNwInfoSm>(bridgingConfig, guestWatchSessSm, status, ethPhyIntfStatusDir, cdpConfig, vi,
                                 soapThread, ethLagIntfStatusDir, clock);
}

}  // namespace GuestWatch
