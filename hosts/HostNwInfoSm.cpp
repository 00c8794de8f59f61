#include "hosts/HostNwInfoSm.h"

#include "platform/orb/Trace.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

HostNwInfoSm::HostNwInfoSm(Inputs const& in)
    : bridgingConfig_(in.bridgingConfig),
      guestWatchSessSm_(in.guestWatchSessSm),
      status_(in.status),
      vi_(in.vi),
      soapThread_(in.soapThread) {
  orbEthPhyIntfStatusDir_.is(in.ethPhyIntfStatusDir, this);
  orbCdpConfig_.is(in.cdpConfig, this);
  orbEthLagIntfStatusDir_.is(in.ethLagIntfStatusDir, this);
  orbClock_.is(in.clock, this);
}

HostNwInfoSm::~HostNwInfoSm() { orbTearDown(); }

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

}  // namespace GuestWatch
