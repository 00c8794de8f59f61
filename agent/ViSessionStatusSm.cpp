#include "agent/ViSessionStatusSm.h"

#include "agent/RootSm.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/SessAgentSm.h"

GW_TRACE_FILE("GuestWatchAgent");

namespace GuestWatch {

void ViSessionStatusSm::handleSessionState(VmwareVI::SessionStatus const& status) {
  GW_TRACE(5, "void GuestWatch::ViSessionStatusSm::handleSessionState(VmwareVI::SessionState)");
  if (status.sessionState() != VmwareVI::kSessionConnected) return;
  VmwareVI::SessionStatus::Ptr const sessionStatus = VmwareVI::sessionStatusFactory("UpdateSessionStatus");
  VmwareVI::SoapStatus::Ptr const soapStatus = VmwareVI::soapStatusFactory("UpdateSoapStatus");
  VmwareVI::VmwareVISm::Ptr const vcenterSm =
      VmwareVI::vmwareVISmFactory(soapStatus, sessionStatus, "UpdateThread", in_.viConfig, in_.root->inputs().vi, true);
  VmwareVI::SoapThread::Ptr const soapThread = VmwareVI::soapThreadFactory(vcenterSm);
  soapThread->wakeUpTimeIs(Orb::now());
  Orb::Ptr<Orb::Clock const> const clock = Orb::activityManager()->config()->clock();
  in_.root->updateSessAgentSmIs(
      {.instance = "UpdateThread", .sessionStatus = sessionStatus, .soapThread = soapThread, .clock = clock});
}

}  // namespace GuestWatch
