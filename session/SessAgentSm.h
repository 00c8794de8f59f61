#pragma once

#include "platform/orb/Clock.h"
#include "platform/orb/StateMachine.h"
#include "platform/orb/Types.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace GuestWatch {

// Paces one vCenter connection: each tick checks that the SOAP thread still wakes, queues one request
// that fits the session state and re-arms the timer (30 s while not connected, 60 s while connected).
// The instance "UpdateThread" sends blocking update checks and then no longer checks for a stall.
class SessAgentSm : public Orb::StateMachine<SessAgentSm> {
 public:
  using Ptr = Orb::Ptr<SessAgentSm>;

  struct Inputs {
    Orb::String8 instance;
    Orb::Ptr<VmwareVI::SessionStatus> sessionStatus;
    Orb::Ptr<VmwareVI::SoapThread> soapThread;
    Orb::Ptr<Orb::Clock const> clock;
    bool operator==(Inputs const&) const = default;
  };

  // Held only to keep the session status; the state is read when polling.
  class OrbSessionStatus : public Orb::Reactor<SessAgentSm, VmwareVI::SessionStatus::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // The poll timer: its wake-up time, 0.0 when new (due at once).
  class OrbClock : public Orb::Reactor<SessAgentSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override { orbReplay(); }

   protected:
    void orbReplay() override {
      forward([](SessAgentSm& sm) { sm.handleClock(); });
    }
  };

  // Builds the driver without running anything; sessAgentSmFactory then initialises and switches it on.
  explicit SessAgentSm(Inputs const& in);
  ~SessAgentSm() override { orbTearDown(); }
  auto orbParts() { return std::tie(orbSessionStatus_, orbClock_); }
  Inputs inputs() const { return {instance_, sessionStatus(), soapThread_, clock()}; }

  Orb::String8 const& instance() const { return instance_; }

  // The session status OrbSessionStatus is bound to; empty without one.
  Orb::Ptr<VmwareVI::SessionStatus> sessionStatus() const {
    return Orb::writable<VmwareVI::SessionStatus>(orbSessionStatus_.notifier());
  }
  // Same status: nothing; empty: drops the reactor; another: rebinds (or creates) it. Never polls.
  void sessionStatusIs(Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus) {
    orbSessionStatus_.is(sessionStatus, this);
  }
  Orb::Ptr<VmwareVI::SessionStatus> sessionStatusDel() {
    return Orb::writable<VmwareVI::SessionStatus>(orbSessionStatus_.del());
  }

  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return soapThread_; }

  // The clock OrbClock is bound to; empty without one. Rebinding to another clock polls at once.
  Orb::Ptr<Orb::Clock const> clock() const { return orbClock_.notifier(); }
  void clockIs(Orb::Ptr<Orb::Clock const> const& clock) { orbClock_.is(clock, this); }
  Orb::Ptr<Orb::Clock const> clockDel() { return orbClock_.del(); }
  // The timer reactor itself (its timeMin is the next poll); empty without a clock.
  Orb::Ptr<OrbClock> const& orbClock() const { return orbClock_.reactor(); }

  bool checkSoapThreadWakeUpTime() const { return checkSoapThreadWakeUpTime_; }
  void checkSoapThreadWakeUpTimeIs(bool on) { checkSoapThreadWakeUpTime_ = on; }
  Orb::U32 nextPollTime() const { return nextPollTime_; }
  void nextPollTimeIs(Orb::U32 seconds) { nextPollTime_ = seconds; }
  void handleClock();
  void doPollVcenter();
  void handleInitialized();

 private:
  Orb::String8 instance_;
  Orb::ReactorSlot<OrbSessionStatus> orbSessionStatus_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  Orb::ReactorSlot<OrbClock> orbClock_;
  bool checkSoapThreadWakeUpTime_ = true;
  Orb::U32 nextPollTime_ = 0;
};

// A new driver, initialised and switched on; its first poll runs at the clock's next service.
inline SessAgentSm::Ptr sessAgentSmFactory(SessAgentSm::Inputs const& in) { return Orb::make<SessAgentSm>(in); }

}  // namespace GuestWatch
