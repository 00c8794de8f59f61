#pragma once

#include "platform/orb/Clock.h"
#include "platform/orb/StateMachine.h"
#include "platform/orb/Types.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace GuestWatch {

struct SessAgentSmInputs {
  Orb::String8 instance;
  Orb::Ptr<VmwareVI::SessionStatus> sessionStatus;  // watched only to be held: its state is read when polling
  Orb::Ptr<VmwareVI::SoapThread> soapThread;
  Orb::Ptr<Orb::Clock const> clock;  // the poll timer; another clock polls at once
  bool operator==(SessAgentSmInputs const&) const = default;
};

// Paces one vCenter connection: each tick checks that the SOAP thread still wakes, queues one request
// that fits the session state and re-arms the timer (30 s while not connected, 60 s while connected).
// The instance "UpdateThread" sends blocking update checks and then no longer checks for a stall.
class SessAgentSm
    : public Orb::StateMachine<SessAgentSm, SessAgentSmInputs, Orb::Watch<&SessAgentSmInputs::sessionStatus>,
                               Orb::Watch<&SessAgentSmInputs::clock>> {
 public:
  using Ptr = Orb::Ptr<SessAgentSm>;

  // Builds the driver without running anything; sessAgentSmFactory then initialises and switches it on.
  using StateMachine::StateMachine;
  ~SessAgentSm() override { orbTearDown(); }

  bool checkSoapThreadWakeUpTime() const { return checkSoapThreadWakeUpTime_; }
  void checkSoapThreadWakeUpTimeIs(bool on) { checkSoapThreadWakeUpTime_ = on; }
  Orb::U32 nextPollTime() const { return nextPollTime_; }
  void nextPollTimeIs(Orb::U32 seconds) { nextPollTime_ = seconds; }
  void handleInitialized();
  // The poll timer is due.
  void handleTime();
  void doPollVcenter();

 private:
  bool checkSoapThreadWakeUpTime_ = true;
  Orb::U32 nextPollTime_ = 0;
};

// A new driver, initialised and switched on; its first poll runs at the clock's next service.
inline SessAgentSm::Ptr sessAgentSmFactory(SessAgentSm::Inputs const& in) { return Orb::make<SessAgentSm>(in); }

}  // namespace GuestWatch
