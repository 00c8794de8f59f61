/*
 * Answers a connected vCenter session by setting up a second connection for updates. A
 * session-state change reaches handleSessionState through orbReplay, and only the connected state
 * goes further. The handler then builds the status objects, the state machine on top of them and
 * the thread that runs it, in that order because each is passed to the next, and hands the thread
 * to the root for its update driver.
 */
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

ViSessionStatusSm::ViSessionStatusSm(Inputs const& in)
    : Reactor(in.viSessionStatus, this), viConfig_(in.viConfig), root_(in.root) {}

ViSessionStatusSm::~ViSessionStatusSm() { orbDoZombieReactors(true); }

void ViSessionStatusSm::onSessionState() { orbReplay(); }

void ViSessionStatusSm::orbReplay() {
  forward([](ViSessionStatusSm& sm) {
    Orb::Ptr<VmwareVI::SessionStatus const> const status = sm.notifier();
    // With no status bound the session counts as down, so the handler returns without opening a
    // connection.
    sm.handleSessionState(status ? status->sessionState() : VmwareVI::kSessionDown);
  });
}

void ViSessionStatusSm::handleSessionState(VmwareVI::SessionState sessionState) {
  GW_TRACE(5, "void GuestWatch::ViSessionStatusSm::handleSessionState(VmwareVI::SessionState)");
  // Being up is not enough: kSessionUp returns here just as kSessionDown does.
  if (sessionState != VmwareVI::kSessionConnected) return;
  VmwareVI::SessionStatus::Ptr const sessionStatus = VmwareVI::sessionStatusFactory("UpdateSessionStatus");
  VmwareVI::SoapStatus::Ptr const soapStatus = VmwareVI::soapStatusFactory("UpdateSoapStatus");
  VmwareVI::VmwareVISm::Ptr const vcenterSm =
      VmwareVI::vmwareVISmFactory(soapStatus, sessionStatus, "UpdateThread", viConfig_, root_->vi(), true);
  VmwareVI::SoapThread::Ptr const soapThread = VmwareVI::soapThreadFactory(vcenterSm);
  // The thread is made due at once, before the root's driver receives it.
  soapThread->wakeUpTimeIs(Orb::now());
  Orb::Ptr<Orb::Clock const> const clock = Orb::activityManager()->config()->clock();
  root_->updateSessAgentSmIs(
      {.instance = "UpdateThread", .sessionStatus = sessionStatus, .soapThread = soapThread, .clock = clock});
}

}  // namespace GuestWatch
