#include "session/SessAgentSm.h"

#include "platform/orb/EventLog.h"
#include "platform/orb/Exception.h"
#include "platform/orb/Exit.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/EventLogCatalogue.h"
#include "session/SmSupport.h"

GW_TRACE_FILE("SessAgentSm");

namespace GuestWatch {

void SessAgentSm::OrbClock::onTime() {
  forward([](SessAgentSm& sm) { sm.handleClock(); });
}

void SessAgentSm::OrbClock::orbReplay() {
  forward([](SessAgentSm& sm) { sm.handleClock(); });
}

SessAgentSm::SessAgentSm(Orb::String8 const& instance, Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                         Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<Orb::Clock const> const& clock)
    : instance_(instance), soapThread_(soapThread) {
  if (sessionStatus) orbSessionStatus_.reactorIs(newSessionStatus(sessionStatus));
  if (clock) orbClock_.reactorIs(newClock(clock));
}

SessAgentSm::~SessAgentSm() {
  zombieReactorsIs(true, orbSessionStatus_, orbClock_);
  orphanReactors(orbSessionStatus_, orbClock_);
}

Orb::Ptr<VmwareVI::SessionStatus> SessAgentSm::sessionStatus() const {
  return writable<VmwareVI::SessionStatus>(orbSessionStatus_.notifier());
}

void SessAgentSm::sessionStatusIs(Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus) {
  orbSessionStatus_.is(sessionStatus, orbMarkedForDeletion(),
                       [this](auto const& s) { return newReactor<OrbSessionStatus>(s, this); });
}

Orb::Ptr<VmwareVI::SessionStatus> SessAgentSm::sessionStatusDel() {
  return writable<VmwareVI::SessionStatus>(orbSessionStatus_.del());
}

Orb::Ptr<SessAgentSm::OrbSessionStatus> SessAgentSm::newSessionStatus(
    Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus) {
  return newReactor<OrbSessionStatus>(sessionStatus, this);
}

void SessAgentSm::clockIs(Orb::Ptr<Orb::Clock const> const& clock) {
  orbClock_.is(clock, orbMarkedForDeletion(), [this](auto const& c) { return newClock(c); });
}

Orb::Ptr<Orb::Clock const> SessAgentSm::clockDel() { return orbClock_.del(); }

Orb::Ptr<SessAgentSm::OrbClock> SessAgentSm::newClock(Orb::Ptr<Orb::Clock const> const& clock) {
  return newReactor<OrbClock>(clock, this);
}

void SessAgentSm::handleClock() {
  if (!initialized_) return;
  doPollVcenter();
  orbClock_->timeMinIs(clock()->now() + static_cast<double>(nextPollTime_));
}

void SessAgentSm::doPollVcenter() {
  GW_TRACE(5, instance_ << " void GuestWatch::SessAgentSm::doPollVcenter()");
  nextPollTimeIs(60);
  if (checkSoapThreadWakeUpTime_) {
    double const elapsed = clock()->now() - soapThread_->wakeUpTime();
    double const limit = static_cast<double>(VmwareVI::SOCKET_RECV_TIMEOUT + 60);
    if (elapsed > limit) {
      Orb::log(eventLog("VMWAREVI_COMMUNICATION_ERROR"));
      Orb::exitProcess(-1);
    }
  }
  switch (sessionStatus()->sessionState()) {
    case VmwareVI::kSessionDown:
    case VmwareVI::kSessionUp:
      soapThread_->addWebServiceRequest(VmwareVI::connectRequestFactory("ConnectRequest"));
      nextPollTimeIs(30);
      break;
    case VmwareVI::kSessionConnected:
      if (instance_ == Orb::String8("UpdateThread")) {
        auto const request = VmwareVI::checkForUpdatesRequestFactory("CheckForUpdatesRequest");
        request->blockIs(true);
        checkSoapThreadWakeUpTimeIs(false);
        soapThread_->addWebServiceRequest(request);
      } else {
        soapThread_->addWebServiceRequest(VmwareVI::connectionStatusRequestFactory("ConnectionStatusRequest"));
      }
      nextPollTimeIs(60);
      break;
    default:
      GW_ASSERT(false, "session state out of range");
  }
}

void SessAgentSm::handleInitialized() {
  GW_TRACE(5, instance_ << " void GuestWatch::SessAgentSm::handleInitialized()");
  initializedIs(true);
}

void SessAgentSm::hasNotificationActiveIs(bool on) {
  if (ownNotificationActiveIs(*this, on)) notificationActiveIs(on, orbSessionStatus_, orbClock_);
}

void SessAgentSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbSessionStatus_, orbClock_); }

SessAgentSm::Ptr sessAgentSmFactory(Orb::String8 const& instance,
                                    Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                    Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                    Orb::Ptr<Orb::Clock const> const& clock) {
  return startedSm<SessAgentSm>(instance, sessionStatus, soapThread, clock);
}

}  // namespace GuestWatch
