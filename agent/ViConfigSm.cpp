#include "agent/ViConfigSm.h"

#include "platform/orb/Exception.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

// Any change of the connection settings means a new session: the launcher restarts the agent with them.
void ViConfigSm::handleViConfig() {
  GW_TRACE(5, "void GuestWatch::ViConfigSm::handleViConfig()");
  Orb::exitProcess(0);
}

void ViConfigSm::handleInitialized() {
  GW_TRACE(5, "void GuestWatch::ViConfigSm::handleInitialized()");
  initializedIs(true);
  viSessionStatusSmIs(
      {.viSessionStatus = in_.status->vCenterSessionStatus(), .viConfig = in_.viConfig, .root = in_.root});
}

}  // namespace GuestWatch
