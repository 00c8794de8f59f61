#pragma once

#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/orb/Clock.h"
#include "platform/orb/Reactor.h"
#include "platform/orb/Types.h"

namespace VmwareVI {
class SoapThread;
}

namespace GuestWatch {

// Paces one vCenter connection: each tick checks that the SOAP thread still wakes, queues one request
// that fits the session state and re-arms the timer (30 s while not connected, 60 s while connected).
// The instance "UpdateThread" sends blocking update checks and then no longer checks for a stall.
class SessAgentSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<SessAgentSm>;

  // Held only to keep the session status; the state is read when polling.
  class OrbSessionStatus : public Orb::Reactor<SessAgentSm, VmwareVI::SessionStatus::NotifieeConst> {
   public:
    using Reactor::Reactor;
  };

  // The poll timer: its wake-up time, 0.0 when new (due at once).
  class OrbClock : public Orb::Reactor<SessAgentSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override;

   protected:
    void orbReplay() override;
  };

  // Builds the driver without running anything; sessAgentSmFactory then initialises and switches it on.
  SessAgentSm(Orb::String8 const& instance, Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
              Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<Orb::Clock const> const& clock);
  ~SessAgentSm() override;

  Orb::String8 const& instance() const { return instance_; }

  // The session status OrbSessionStatus is bound to; empty without one.
  Orb::Ptr<VmwareVI::SessionStatus> sessionStatus() const;
  // Same status: nothing; empty: drops the reactor; another: rebinds (or creates) it. Never polls.
  void sessionStatusIs(Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus);
  Orb::Ptr<VmwareVI::SessionStatus> sessionStatusDel();
  Orb::Ptr<OrbSessionStatus> newSessionStatus(Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus);

  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return soapThread_; }

  // The clock OrbClock is bound to; empty without one. Rebinding to another clock polls at once.
  Orb::Ptr<Orb::Clock const> clock() const { return orbClock_.notifier(); }
  void clockIs(Orb::Ptr<Orb::Clock const> const& clock);
  Orb::Ptr<Orb::Clock const> clockDel();
  Orb::Ptr<OrbClock> newClock(Orb::Ptr<Orb::Clock const> const& clock);
  // The timer reactor itself (its timeMin is the next poll); empty without a clock.
  Orb::Ptr<OrbClock> const& orbClock() const { return orbClock_.reactor(); }

  bool checkSoapThreadWakeUpTime() const { return checkSoapThreadWakeUpTime_; }
  void checkSoapThreadWakeUpTimeIs(bool on) { checkSoapThreadWakeUpTime_ = on; }
  Orb::U32 nextPollTime() const { return nextPollTime_; }
  void nextPollTimeIs(Orb::U32 seconds) { nextPollTime_ = seconds; }
  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleClock();
  void doPollVcenter();
  void handleInitialized();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::String8 instance_;
  Orb::ReactorSlot<OrbSessionStatus> orbSessionStatus_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  Orb::ReactorSlot<OrbClock> orbClock_;
  bool checkSoapThreadWakeUpTime_ = true;
  Orb::U32 nextPollTime_ = 0;
  bool initialized_ = false;
};

// A new driver, initialised and switched on; its first poll runs at the clock's next service.
SessAgentSm::Ptr sessAgentSmFactory(Orb::String8 const& instance,
                                    Orb::Ptr<VmwareVI::SessionStatus> const& sessionStatus,
                                    Orb::Ptr<VmwareVI::SoapThread> const& soapThread,
                                    Orb::Ptr<Orb::Clock const> const& clock);

}  // namespace GuestWatch
