#pragma once

#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/orb/Children.h"
#include "platform/orb/Clock.h"
#include "platform/orb/Reactor.h"
#include "platform/orb/Types.h"
#include "platform/status/Status.h"

namespace Orb {
class ActivityConfig;
class Dir;
}  // namespace Orb
namespace Agent {
class AgentCommandRequestDirSm;
class AgentCommandRequestStatus;
}  // namespace Agent
namespace Bridging {
class Config;
}
namespace Event {
class Trigger;
}
namespace VmwareVI {
class RestThread;
class SoapThread;
}  // namespace VmwareVI

namespace GuestWatch {

class DVSSm;
class EsxSm;
class PortGroupCollectionSm;
class ShowGuestWatchAllCallback;
class ShowGuestWatchDebugCallback;
class ShowGuestWatchInterfaceCallback;
class ShowGuestWatchVmCallback;
class VmSm;
class VxlanSegmentSm;

// The hub of one vCenter session: one child machine per ESX host, VM and distributed switch of the
// inventory, the port-group collection machine over the inventory's own port groups, the VXLAN machine
// while the status carries a vShield model, the show commands, and the delayed VM-change trigger.
class GuestWatchSessSm : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<GuestWatchSessSm>;
  using VmSmMap = Orb::ChildMap<Orb::Name, VmSm>;
  using EsxSmMap = Orb::ChildMap<Orb::Name, EsxSm>;
  using DvsSmMap = Orb::ChildMap<Orb::Name, DVSSm>;
  using VmSmIterator = VmSmMap::Iterator<GuestWatchSessSm>;
  using VmSmIteratorConst = VmSmMap::Iterator<GuestWatchSessSm const>;
  using EsxSmIterator = EsxSmMap::Iterator<GuestWatchSessSm>;
  using EsxSmIteratorConst = EsxSmMap::Iterator<GuestWatchSessSm const>;
  using DvsSmIterator = DvsSmMap::Iterator<GuestWatchSessSm>;
  using DvsSmIteratorConst = DvsSmMap::Iterator<GuestWatchSessSm const>;

  static constexpr int triggerDelay = 1;

  class OrbVi : public Orb::Reactor<GuestWatchSessSm, VmwareVI::VI::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onEsxHost(Orb::Name const& name) override;
    void onEsxHostorbImmediate() override;
    void onVm(Orb::Name const& name) override;
    void onVmorbImmediate() override;
    void onDvs(Orb::Name const& name) override;
    void onDvsorbImmediate() override;
    void onResponsesWithCallback(Orb::U32 requestId) override;
    void onResponsesWithCallbackorbImmediate() override;

   protected:
    void orbReplay() override;
  };

  class OrbStatus : public Orb::Reactor<GuestWatchSessSm, GuestWatch::Status::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onVs() override;

   protected:
    void orbReplay() override;
  };

  class OrbTriggerClock : public Orb::Reactor<GuestWatchSessSm, Orb::Clock::NotifieeConst> {
   public:
    using Reactor::Reactor;
    void onTime() override;

   protected:
    void orbReplay() override;
  };

  // Builds the session without running anything; guestWatchSessSmFactory then initialises it and
  // switches it on.
  GuestWatchSessSm(Orb::Ptr<VmwareVI::VI> const& vi, Orb::Ptr<GuestWatch::Status> const& status,
                   Orb::Ptr<Orb::Dir const> const& sessionConfig,
                   Orb::Ptr<Bridging::Config const> const& bridgingConfig,
                   Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::RestThread> const& restThread,
                   Orb::Ptr<Orb::Dir> const& cliRequestDir,
                   Orb::Ptr<Agent::AgentCommandRequestStatus> const& cliRequestStatus,
                   Orb::Ptr<Event::Trigger> const& eventTrigger, Orb::Ptr<Orb::Clock const> const& triggerClock);
  ~GuestWatchSessSm() override;

  // Watched inputs: the entity the reactor is bound to (empty without a reactor). The Is forms rebind
  // (another entity replays the handlers of that input), the Del forms drop the reactor.
  Orb::Ptr<VmwareVI::VI> vi() const;
  void viIs(Orb::Ptr<VmwareVI::VI> const& vi);
  Orb::Ptr<VmwareVI::VI> viDel();
  Orb::Ptr<OrbVi> newVi(Orb::Ptr<VmwareVI::VI> const& vi);
  Orb::Ptr<GuestWatch::Status> status() const;
  void statusIs(Orb::Ptr<GuestWatch::Status> const& status);
  Orb::Ptr<GuestWatch::Status> statusDel();
  Orb::Ptr<OrbStatus> newStatus(Orb::Ptr<GuestWatch::Status> const& status);
  Orb::Ptr<Orb::Clock const> triggerClock() const { return orbTriggerClock_.notifier(); }
  void triggerClockIs(Orb::Ptr<Orb::Clock const> const& triggerClock);
  Orb::Ptr<Orb::Clock const> triggerClockDel();
  Orb::Ptr<OrbTriggerClock> newTriggerClock(Orb::Ptr<Orb::Clock const> const& triggerClock);
  // The trigger's timer (its timeMin is when the next VM-change event is due); empty without a clock.
  Orb::Ptr<OrbTriggerClock> const& orbTriggerClock() const { return orbTriggerClock_.reactor(); }

  // Inputs that are only kept.
  Orb::Ptr<Orb::Dir const> const& sessionConfig() const { return sessionConfig_; }
  Orb::Ptr<Bridging::Config const> const& bridgingConfig() const { return bridgingConfig_; }
  Orb::Ptr<VmwareVI::SoapThread> const& soapThread() const { return soapThread_; }
  Orb::Ptr<VmwareVI::RestThread> const& restThread() const { return restThread_; }
  Orb::Ptr<Orb::Dir> const& cliRequestDir() const { return cliRequestDir_; }
  Orb::Ptr<Agent::AgentCommandRequestStatus> const& cliRequestStatus() const { return cliRequestStatus_; }
  Orb::Ptr<Event::Trigger> const& eventTrigger() const { return eventTrigger_; }

  // The CLI command-request machine: created on first call, afterwards kept and given the configuration.
  Orb::Ptr<Agent::AgentCommandRequestDirSm> const& cliRequestDirSm() const { return cliRequestDirSm_.child(); }
  Orb::Ptr<Agent::AgentCommandRequestDirSm> cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig> const& activityConfig);
  Orb::Ptr<Agent::AgentCommandRequestDirSm> cliRequestDirSmDel();

  Orb::Ptr<ShowGuestWatchAllCallback> const& showGuestWatchAllCallback() const { return showGuestWatchAllCallback_; }
  void showGuestWatchAllCallbackIs(Orb::Ptr<ShowGuestWatchAllCallback> const& callback);
  Orb::Ptr<ShowGuestWatchInterfaceCallback> const& showGuestWatchInterfaceCallback() const {
    return showGuestWatchInterfaceCallback_;
  }
  void showGuestWatchInterfaceCallbackIs(Orb::Ptr<ShowGuestWatchInterfaceCallback> const& callback);
  Orb::Ptr<ShowGuestWatchVmCallback> const& showGuestWatchVmCallback() const { return showGuestWatchVmCallback_; }
  void showGuestWatchVmCallbackIs(Orb::Ptr<ShowGuestWatchVmCallback> const& callback);
  Orb::Ptr<ShowGuestWatchDebugCallback> const& showGuestWatchDebugCallback() const {
    return showGuestWatchDebugCallback_;
  }
  void showGuestWatchDebugCallbackIs(Orb::Ptr<ShowGuestWatchDebugCallback> const& callback);

  // Keyed children, one per inventory name. xIs creates the child (initialised and switched on before it
  // is entered), keeps the one built on the same inputs, and refuses other inputs under a name in use
  // (Orb::NameInUseException); xDel does not switch the removed child off.
  Orb::Ptr<VmSm> vmSm(Orb::Name const& name) const;
  Orb::Ptr<VmSm> vmSmIs(Orb::Ptr<VmwareVI::Vm const> const& vm, Ptr const& guestWatchSm);
  Orb::Ptr<VmSm> vmSmDel(Orb::Name const& name);
  Orb::Ptr<VmSm> vmSmDel(VmSmIterator& it);
  void vmSmDelAll();
  std::size_t vmSms() const { return vmSm_.size(); }
  VmSmIterator vmSmIterator();
  VmSmIteratorConst vmSmIteratorConst() const;

  Orb::Ptr<EsxSm> esxSm(Orb::Name const& name) const;
  Orb::Ptr<EsxSm> esxSmIs(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost, GuestWatchSessSm* guestWatchSm);
  Orb::Ptr<EsxSm> esxSmDel(Orb::Name const& name);
  Orb::Ptr<EsxSm> esxSmDel(EsxSmIterator& it);
  void esxSmDelAll();
  std::size_t esxSms() const { return esxSm_.size(); }
  EsxSmIterator esxSmIterator();
  EsxSmIteratorConst esxSmIteratorConst() const;

  Orb::Ptr<DVSSm> dvsSm(Orb::Name const& name) const;
  Orb::Ptr<DVSSm> dvsSmIs(Orb::Ptr<VmwareVI::DVS const> const& dvs, Ptr const& guestWatchSm);
  Orb::Ptr<DVSSm> dvsSmDel(Orb::Name const& name);
  Orb::Ptr<DVSSm> dvsSmDel(DvsSmIterator& it);
  void dvsSmDelAll();
  std::size_t dvsSms() const { return dvsSm_.size(); }
  DvsSmIterator dvsSmIterator();
  DvsSmIteratorConst dvsSmIteratorConst() const;

  // Single children: kept on the same inputs, else replaced (the new one built first); Del switches off.
  Orb::Ptr<PortGroupCollectionSm> const& portGroupCollectionSm() const { return portGroupCollectionSm_.child(); }
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmIs(
      Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection, GuestWatchSessSm* guestWatchSm);
  Orb::Ptr<PortGroupCollectionSm> portGroupCollectionSmDel();

  Orb::Ptr<VxlanSegmentSm> const& vxlanSegmentSm() const { return vxlanSegmentSm_.child(); }
  Orb::Ptr<VxlanSegmentSm> vxlanSegmentSmIs(Orb::Ptr<VmwareVI::VS const> const& vs, Ptr const& guestWatchSm);
  Orb::Ptr<VxlanSegmentSm> vxlanSegmentSmDel();

  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

  void handleInitialized();
  void handleEsxHost(Orb::String8 const& name);
  void handleEsxHost();
  void handleVm(Orb::String8 const& name);
  void handleVm();
  void handleDVS(Orb::String8 const& name);
  void handleDVS();
  void handleVs();
  void handleResponsesWithCallback(Orb::U32 requestId);
  void handleResponsesWithCallback();

  // The VM-change trigger: setTrigger arms the event one second ahead unless it is due sooner;
  // triggerEvent bumps the trigger's generation.
  void setTrigger();
  void triggerEvent();

  void hasNotificationActiveIs(bool on) override;
  void orbDoZombieReactors(bool on) override;

 private:
  Orb::ReactorSlot<OrbVi> orbVi_;
  Orb::ReactorSlot<OrbStatus> orbStatus_;
  Orb::Ptr<Orb::Dir const> sessionConfig_;
  Orb::Ptr<Bridging::Config const> bridgingConfig_;
  Orb::Ptr<VmwareVI::SoapThread> soapThread_;
  Orb::Ptr<VmwareVI::RestThread> restThread_;
  Orb::Ptr<Orb::Dir> cliRequestDir_;
  Orb::ChildSlot<Agent::AgentCommandRequestDirSm> cliRequestDirSm_;
  Orb::Ptr<Agent::AgentCommandRequestStatus> cliRequestStatus_;
  Orb::Ptr<Event::Trigger> eventTrigger_;
  Orb::ReactorSlot<OrbTriggerClock> orbTriggerClock_;
  Orb::Ptr<ShowGuestWatchAllCallback> showGuestWatchAllCallback_;
  Orb::Ptr<ShowGuestWatchInterfaceCallback> showGuestWatchInterfaceCallback_;
  Orb::Ptr<ShowGuestWatchVmCallback> showGuestWatchVmCallback_;
  Orb::Ptr<ShowGuestWatchDebugCallback> showGuestWatchDebugCallback_;
  VmSmMap vmSm_;
  EsxSmMap esxSm_;
  Orb::ChildSlot<PortGroupCollectionSm> portGroupCollectionSm_;
  Orb::ChildSlot<VxlanSegmentSm> vxlanSegmentSm_;
  DvsSmMap dvsSm_;
  bool initialized_ = false;
};

// A new session, initialised (show callbacks registered, sessSmInitialized published) and switched on.
GuestWatchSessSm::Ptr guestWatchSessSmFactory(
    Orb::Ptr<VmwareVI::VI> const& vi, Orb::Ptr<GuestWatch::Status> const& status,
    Orb::Ptr<Orb::Dir const> const& sessionConfig, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
    Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::RestThread> const& restThread,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<Agent::AgentCommandRequestStatus> const& cliRequestStatus,
    Orb::Ptr<Event::Trigger> const& eventTrigger, Orb::Ptr<Orb::Clock const> const& triggerClock);

}  // namespace GuestWatch
