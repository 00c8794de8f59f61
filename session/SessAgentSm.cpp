#include "session/SessAgentSm.h"

#include "common/EventLogCatalogue.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/WebServiceThread.h"

GW_TRACE_FILE("SessAgentSm");

namespace GuestWatch {

void SessAgentSm::handleTime() {
  if (!initialized()) return;
  doPollVcenter();
  orbWatched<&Inputs::clock>()->timeMinIs(in_.clock->now() + static_cast<double>(nextPollTime_));
}

void SessAgentSm::doPollVcenter() {
  GW_TRACE(5, in_.instance << " void GuestWatch::SessAgentSm::doPollVcenter()");
  nextPollTimeIs(60);
  if (checkSoapThreadWakeUpTime_) {
    double const elapsed = in_.clock->now() - in_.soapThread->wakeUpTime();
    // The receive time-out is the worker's, in real time; the clock may run faster (a test aid).
    double const limit = Orb::clockSeconds(VmwareVI::SOCKET_RECV_TIMEOUT) + 60.0;
    if (elapsed > limit) {
      Orb::log(eventLog("VMWAREVI_COMMUNICATION_ERROR"));
      Orb::exitProcess(-1);
    }
  }
  switch (in_.sessionStatus->sessionState()) {
    case VmwareVI::kSessionDown:
    case VmwareVI::kSessionUp:
      in_.soapThread->addWebServiceRequest(VmwareVI::connectRequestFactory("ConnectRequest"));
      nextPollTimeIs(30);
      break;
    case VmwareVI::kSessionConnected:
      if (in_.instance == Orb::String8("UpdateThread")) {
        auto const request = VmwareVI::checkForUpdatesRequestFactory("CheckForUpdatesRequest");
        request->blockIs(true);
        checkSoapThreadWakeUpTimeIs(false);
        in_.soapThread->addWebServiceRequest(request);
      } else {
        in_.soapThread->addWebServiceRequest(VmwareVI::connectionStatusRequestFactory("ConnectionStatusRequest"));
      }
      nextPollTimeIs(60);
      break;
    default:
      GW_ASSERT(false, "session state out of range");
  }
}

void SessAgentSm::handleInitialized() {
  GW_TRACE(5, in_.instance << " void GuestWatch::SessAgentSm::handleInitialized()");
  initializedIs(true);
}

}  // namespace GuestWatch
