#include "session/GuestWatchSessSm.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchEvent.h"
#include "cli/ShowGuestWatchAllCallback.h"
#include "cli/ShowGuestWatchDebugCallback.h"
#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "hosts/EsxSm.h"
#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/SmSupport.h"
#include "vms/DVSSm.h"
#include "vms/PortGroupCollectionSm.h"
#include "vms/VmSm.h"
#include "vxlan/VxlanSegmentSm.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// A keyed child re-created on other inputs is refused; the followed entity is compared first.
template <class E>
void sameInputs(char const* attribute, E const& entity, E const& held, GuestWatchSessSm const* guestWatchSm,
                GuestWatchSessSm const* heldGuestWatchSm) {
  Orb::sameInput(attribute, entity, held);
  Orb::sameInput("guestWatchSm", static_cast<void const*>(guestWatchSm), static_cast<void const*>(heldGuestWatchSm));
}

// The inventory may replace the object under a name while no notification reaches the session (it was
// switched off, or its reactor rebound): the child on the old object goes, so that one can follow the new.
template <class Child, class E>
void dropChildOnOther(Orb::ChildMap<Orb::Name, Child>& children, Orb::Name const& name, E const& entity,
                      Orb::Ptr<typename E::element_type const> (Child::*followed)() const) {
  if (auto const held = children(name); held && !(((*held).*followed)() == entity)) children.del(name);
}

template <class Callback>
Orb::Ptr<Callback> newCallback(char const* commandType) {
  return Orb::validPtr(Orb::Ptr<Callback>(new Callback("GuestWatch", commandType)));
}

}  // namespace

void GuestWatchSessSm::OrbVi::onEsxHost(Orb::Name const& name) {
  forward([&](GuestWatchSessSm& sm) { sm.handleEsxHost(name); });
}

void GuestWatchSessSm::OrbVi::onEsxHostorbImmediate() {
  forward([](GuestWatchSessSm& sm) { sm.handleEsxHost(); });
}

void GuestWatchSessSm::OrbVi::onVm(Orb::Name const& name) {
  forward([&](GuestWatchSessSm& sm) { sm.handleVm(name); });
}

void GuestWatchSessSm::OrbVi::onVmorbImmediate() {
  forward([](GuestWatchSessSm& sm) { sm.handleVm(); });
}

void GuestWatchSessSm::OrbVi::onDvs(Orb::Name const& name) {
  forward([&](GuestWatchSessSm& sm) { sm.handleDVS(name); });
}

void GuestWatchSessSm::OrbVi::onDvsorbImmediate() {
  forward([](GuestWatchSessSm& sm) { sm.handleDVS(); });
}

void GuestWatchSessSm::OrbVi::onResponsesWithCallback(Orb::U32 requestId) {
  forward([&](GuestWatchSessSm& sm) { sm.handleResponsesWithCallback(requestId); });
}

void GuestWatchSessSm::OrbVi::onResponsesWithCallbackorbImmediate() {
  forward([](GuestWatchSessSm& sm) { sm.handleResponsesWithCallback(); });
}

void GuestWatchSessSm::OrbVi::orbReplay() {
  forward([](GuestWatchSessSm& sm) { sm.handleEsxHost(); });
  forward([](GuestWatchSessSm& sm) { sm.handleVm(); });
  forward([](GuestWatchSessSm& sm) { sm.handleDVS(); });
  forward([](GuestWatchSessSm& sm) { sm.handleResponsesWithCallback(); });
}

void GuestWatchSessSm::OrbStatus::onVs() {
  forward([](GuestWatchSessSm& sm) { sm.handleVs(); });
}

void GuestWatchSessSm::OrbStatus::orbReplay() { onVs(); }

void GuestWatchSessSm::OrbTriggerClock::onTime() {
  forward([](GuestWatchSessSm& sm) { sm.triggerEvent(); });
}

void GuestWatchSessSm::OrbTriggerClock::orbReplay() { onTime(); }

GuestWatchSessSm::GuestWatchSessSm(
    Orb::Ptr<VmwareVI::VI> const& vi, Orb::Ptr<GuestWatch::Status> const& status,
    Orb::Ptr<Orb::Dir const> const& sessionConfig, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
    Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::RestThread> const& restThread,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<Agent::AgentCommandRequestStatus> const& cliRequestStatus,
    Orb::Ptr<Event::Trigger> const& eventTrigger, Orb::Ptr<Orb::Clock const> const& triggerClock)
    : sessionConfig_(sessionConfig),
      bridgingConfig_(bridgingConfig),
      soapThread_(soapThread),
      restThread_(restThread),
      cliRequestDir_(cliRequestDir),
      cliRequestStatus_(cliRequestStatus),
      eventTrigger_(eventTrigger) {
  if (vi) orbVi_.reactorIs(newVi(vi));
  if (status) orbStatus_.reactorIs(newStatus(status));
  if (triggerClock) orbTriggerClock_.reactorIs(newTriggerClock(triggerClock));
}

GuestWatchSessSm::~GuestWatchSessSm() {
  orbDoZombieReactors(true);
  orphanReactors(orbVi_, orbStatus_, orbTriggerClock_);
  cliRequestDirSmDel();
  vmSmDelAll();
  esxSmDelAll();
  portGroupCollectionSmDel();
  vxlanSegmentSmDel();
  dvsSmDelAll();
}

Orb::Ptr<VmwareVI::VI> GuestWatchSessSm::vi() const { return writable<VmwareVI::VI>(orbVi_.notifier()); }

void GuestWatchSessSm::viIs(Orb::Ptr<VmwareVI::VI> const& vi) {
  orbVi_.is(vi, orbMarkedForDeletion(), [this](auto const& v) { return newReactor<OrbVi>(v, this); });
}

Orb::Ptr<VmwareVI::VI> GuestWatchSessSm::viDel() { return writable<VmwareVI::VI>(orbVi_.del()); }

Orb::Ptr<GuestWatchSessSm::OrbVi> GuestWatchSessSm::newVi(Orb::Ptr<VmwareVI::VI> const& vi) {
  return newReactor<OrbVi>(vi, this);
}

Orb::Ptr<GuestWatch::Status> GuestWatchSessSm::status() const {
  return writable<GuestWatch::Status>(orbStatus_.notifier());
}

void GuestWatchSessSm::statusIs(Orb::Ptr<GuestWatch::Status> const& status) {
  orbStatus_.is(status, orbMarkedForDeletion(), [this](auto const& s) { return newReactor<OrbStatus>(s, this); });
}

Orb::Ptr<GuestWatch::Status> GuestWatchSessSm::statusDel() { return writable<GuestWatch::Status>(orbStatus_.del()); }

Orb::Ptr<GuestWatchSessSm::OrbStatus> GuestWatchSessSm::newStatus(Orb::Ptr<GuestWatch::Status> const& status) {
  return newReactor<OrbStatus>(status, this);
}

void GuestWatchSessSm::triggerClockIs(Orb::Ptr<Orb::Clock const> const& triggerClock) {
  orbTriggerClock_.is(triggerClock, orbMarkedForDeletion(), [this](auto const& c) { return newTriggerClock(c); });
}

Orb::Ptr<Orb::Clock const> GuestWatchSessSm::triggerClockDel() { return orbTriggerClock_.del(); }

Orb::Ptr<GuestWatchSessSm::OrbTriggerClock> GuestWatchSessSm::newTriggerClock(
    Orb::Ptr<Orb::Clock const> const& triggerClock) {
  return newReactor<OrbTriggerClock>(triggerClock, this);
}

Orb::Ptr<Agent::AgentCommandRequestDirSm> GuestWatchSessSm::cliRequestDirSmIs(
    Orb::Ptr<Orb::ActivityConfig> const& activityConfig) {
  if (cliRequestDirSm_) {
    cliRequestDirSm_->orbFwkActivityIs(activityConfig);
    return cliRequestDirSm_.child();
  }
  return Orb::validPtr(cliRequestDirSm_.is(
      [](Agent::AgentCommandRequestDirSm const&) { return true; },
      [&] {
        auto const sm = Agent::AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(activityConfig, cliRequestDir_);
        sm->hasNotificationActiveIs(true);
        return sm;
      }));
}

Orb::Ptr<Agent::AgentCommandRequestDirSm> GuestWatchSessSm::cliRequestDirSmDel() { return cliRequestDirSm_.del(); }

void GuestWatchSessSm::showGuestWatchAllCallbackIs(Orb::Ptr<ShowGuestWatchAllCallback> const& callback) {
  showGuestWatchAllCallback_ = callback;
}

void GuestWatchSessSm::showGuestWatchInterfaceCallbackIs(Orb::Ptr<ShowGuestWatchInterfaceCallback> const& callback) {
  showGuestWatchInterfaceCallback_ = callback;
}

void GuestWatchSessSm::showGuestWatchVmCallbackIs(Orb::Ptr<ShowGuestWatchVmCallback> const& callback) {
  showGuestWatchVmCallback_ = callback;
}

void GuestWatchSessSm::showGuestWatchDebugCallbackIs(Orb::Ptr<ShowGuestWatchDebugCallback> const& callback) {
  showGuestWatchDebugCallback_ = callback;
}

Orb::Ptr<VmSm> GuestWatchSessSm::vmSm(Orb::Name const& name) const { return vmSm_(name); }

Orb::Ptr<VmSm> GuestWatchSessSm::vmSmIs(Orb::Ptr<VmwareVI::Vm const> const& vm, Ptr const& guestWatchSm) {
  return vmSm_.is(
      Orb::validPtr(vm)->name(),
      [&](VmSm const& held) { sameInputs("vm", vm, held.vm(), guestWatchSm.ptr(), held.guestWatchSm()); },
      [&] { return vmSmFactory(vm, guestWatchSm); });
}

Orb::Ptr<VmSm> GuestWatchSessSm::vmSmDel(Orb::Name const& name) { return vmSm_.del(name); }

Orb::Ptr<VmSm> GuestWatchSessSm::vmSmDel(VmSmIterator& it) { return vmSm_.del(it.key()); }

void GuestWatchSessSm::vmSmDelAll() { vmSm_.delAll(Ptr(this)); }

GuestWatchSessSm::VmSmIterator GuestWatchSessSm::vmSmIterator() { return vmSm_.iterator(Ptr(this)); }

GuestWatchSessSm::VmSmIteratorConst GuestWatchSessSm::vmSmIteratorConst() const {
  return vmSm_.iterator(Orb::Ptr<GuestWatchSessSm const>(this));
}

Orb::Ptr<EsxSm> GuestWatchSessSm::esxSm(Orb::Name const& name) const { return esxSm_(name); }

Orb::Ptr<EsxSm> GuestWatchSessSm::esxSmIs(Orb::Ptr<VmwareVI::EsxHost const> const& esxHost,
                                          GuestWatchSessSm* guestWatchSm) {
  return esxSm_.is(
      Orb::validPtr(esxHost)->name(),
      [&](EsxSm const& held) { sameInputs("esxHost", esxHost, held.esxHost(), guestWatchSm, held.guestWatchSm()); },
      [&] { return esxSmFactory(esxHost, guestWatchSm); });
}

Orb::Ptr<EsxSm> GuestWatchSessSm::esxSmDel(Orb::Name const& name) { return esxSm_.del(name); }

Orb::Ptr<EsxSm> GuestWatchSessSm::esxSmDel(EsxSmIterator& it) { return esxSm_.del(it.key()); }

void GuestWatchSessSm::esxSmDelAll() { esxSm_.delAll(Ptr(this)); }

GuestWatchSessSm::EsxSmIterator GuestWatchSessSm::esxSmIterator() { return esxSm_.iterator(Ptr(this)); }

GuestWatchSessSm::EsxSmIteratorConst GuestWatchSessSm::esxSmIteratorConst() const {
  return esxSm_.iterator(Orb::Ptr<GuestWatchSessSm const>(this));
}

Orb::Ptr<DVSSm> GuestWatchSessSm::dvsSm(Orb::Name const& name) const { return dvsSm_(name); }

Orb::Ptr<DVSSm> GuestWatchSessSm::dvsSmIs(Orb::Ptr<VmwareVI::DVS const> const& dvs, Ptr const& guestWatchSm) {
  return dvsSm_.is(
      Orb::validPtr(dvs)->name(),
      [&](DVSSm const& held) { sameInputs("dvs", dvs, held.dvs(), guestWatchSm.ptr(), held.guestWatchSm()); },
      [&] { return dvsSmFactory(dvs, guestWatchSm); });
}

Orb::Ptr<DVSSm> GuestWatchSessSm::dvsSmDel(Orb::Name const& name) { return dvsSm_.del(name); }

Orb::Ptr<DVSSm> GuestWatchSessSm::dvsSmDel(DvsSmIterator& it) { return dvsSm_.del(it.key()); }

void GuestWatchSessSm::dvsSmDelAll() { dvsSm_.delAll(Ptr(this)); }

GuestWatchSessSm::DvsSmIterator GuestWatchSessSm::dvsSmIterator() { return dvsSm_.iterator(Ptr(this)); }

GuestWatchSessSm::DvsSmIteratorConst GuestWatchSessSm::dvsSmIteratorConst() const {
  return dvsSm_.iterator(Orb::Ptr<GuestWatchSessSm const>(this));
}

Orb::Ptr<PortGroupCollectionSm> GuestWatchSessSm::portGroupCollectionSmIs(
    Orb::Ptr<VmwareVI::PortGroupCollection const> const& portGroupCollection, GuestWatchSessSm* guestWatchSm) {
  return portGroupCollectionSm_.is(
      [&](PortGroupCollectionSm const& held) { return held.builtOn(portGroupCollection, guestWatchSm); },
      [&] { return portGroupCollectionSmFactory(portGroupCollection, guestWatchSm); });
}

Orb::Ptr<PortGroupCollectionSm> GuestWatchSessSm::portGroupCollectionSmDel() { return portGroupCollectionSm_.del(); }

Orb::Ptr<VxlanSegmentSm> GuestWatchSessSm::vxlanSegmentSmIs(Orb::Ptr<VmwareVI::VS const> const& vs,
                                                            Ptr const& guestWatchSm) {
  return vxlanSegmentSm_.is(
      [&](VxlanSegmentSm const& held) { return held.vs() == vs && held.guestWatchSm() == guestWatchSm.ptr(); },
      [&] {
        Orb::Ptr<VxlanSegmentSm> const sm(new VxlanSegmentSm(vs, guestWatchSm));
        sm->hasNotificationActiveIs(true);
        return sm;
      });
}

Orb::Ptr<VxlanSegmentSm> GuestWatchSessSm::vxlanSegmentSmDel() { return vxlanSegmentSm_.del(); }

void GuestWatchSessSm::handleInitialized() {
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleInitialized()");
  initializedIs(true);
  GW_TRACE(9, "initialized to true ");
  handleVs();
  portGroupCollectionSmIs(orbVi_.notifier(), this);
  auto const commands = cliRequestDirSmIs(Orb::Ptr<Orb::ActivityConfig>());
  commands->statusIs(cliRequestStatus_);
  if (sigaction(SIGPIPE, nullptr, &VmwareVI::currentAction) == -1)
    GW_TRACE(6, "Error setting signal action: " << std::strerror(errno));

  showGuestWatchAllCallbackIs(newCallback<ShowGuestWatchAllCallback>("ShowGuestWatchAllCallback"));
  showGuestWatchAllCallback_->guestWatchSessSmIs(Ptr(this));
  showGuestWatchInterfaceCallbackIs(newCallback<ShowGuestWatchInterfaceCallback>("ShowGuestWatchInterfaceCallback"));
  showGuestWatchInterfaceCallback_->guestWatchSessSmIs(this);
  showGuestWatchVmCallbackIs(newCallback<ShowGuestWatchVmCallback>("ShowGuestWatchVmCallback"));
  showGuestWatchVmCallback_->guestWatchSessSmIs(this);
  showGuestWatchDebugCallbackIs(newCallback<ShowGuestWatchDebugCallback>("ShowGuestWatchDebugCallback"));
  showGuestWatchDebugCallback_->guestWatchSessSmIs(this);
  for (Agent::AgentCommandCallback::Ptr const& callback :
       {Agent::AgentCommandCallback::Ptr(showGuestWatchAllCallback_),
        Agent::AgentCommandCallback::Ptr(showGuestWatchInterfaceCallback_),
        Agent::AgentCommandCallback::Ptr(showGuestWatchVmCallback_),
        Agent::AgentCommandCallback::Ptr(showGuestWatchDebugCallback_)})
    commands->agentCommandCallbackIs(callback);

  if (orbTriggerClock_) orbTriggerClock_->timeMinIs(Orb::Clock::kNever);
  GW_TRACE(9, "GuestWatchSessSm is initialized");
  status()->sessSmInitializedIs(true);
}

void GuestWatchSessSm::handleEsxHost(Orb::String8 const& name) {
  if (!initialized_) return;
  if (auto const host = orbVi_.notifier()->esxHost(name)) {
    GW_TRACE(9, "New Host " << name);
    dropChildOnOther(esxSm_, name, host, &EsxSm::esxHost);
    esxSmIs(host, this);
    GW_TRACE(9, "Done New Host " << name);
  } else {
    GW_TRACE(9, "Del Host " << name);
    esxSmDel(name);
  }
}

void GuestWatchSessSm::handleEsxHost() { GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleEsxHost()"); }

void GuestWatchSessSm::handleVm(Orb::String8 const& name) {
  if (!initialized_) return;
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleVm(Orb::String)");
  if (auto const vm = orbVi_.notifier()->vm(name)) {
    GW_TRACE(9, "New VmSm " << name);
    dropChildOnOther(vmSm_, name, vm, &VmSm::vm);
    vmSmIs(vm, Ptr(this));
  } else {
    GW_TRACE(9, "Del VmSm " << name);
    vmSmDel(name);
  }
}

void GuestWatchSessSm::handleVm() {
  if (initialized_) GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleVm()");
}

void GuestWatchSessSm::handleDVS(Orb::String8 const& name) {
  if (!initialized_) return;
  if (auto const dvs = orbVi_.notifier()->dvs(name)) {
    GW_TRACE(9, "New dvssm " << name);
    dropChildOnOther(dvsSm_, name, dvs, &DVSSm::dvs);
    dvsSmIs(dvs, Ptr(this));
  } else {
    GW_TRACE(9, "Del dvssm " << name);
    dvsSmDel(name);
  }
}

void GuestWatchSessSm::handleDVS() {
  if (!initialized_) return;
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleDVS()");
  auto const inventory = orbVi_.notifier();
  if (!inventory) return;
  for (auto it = inventory->dvsIteratorConst(); it; ++it) {
    GW_TRACE(9, " pgsm " << it->name());
    dropChildOnOther(dvsSm_, it.key(), it.ptr(), &DVSSm::dvs);
    dvsSmIs(it.ptr(), Ptr(this));
  }
}

void GuestWatchSessSm::handleVs() {
  GW_TRACE(8, "void GuestWatch::GuestWatchSessSm::handleVs()");
  if (auto const vs = orbStatus_.notifier()->vs())
    vxlanSegmentSmIs(vs, Ptr(this));
  else
    vxlanSegmentSmDel();
}

void GuestWatchSessSm::handleResponsesWithCallback(Orb::U32 requestId) {
  if (!initialized_) return;
  GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::handleResponsesWithCallback(U32)");
  auto const inventory = vi();
  auto const response = inventory->responsesWithCallback(requestId);
  if (!response) return;
  auto const& target = response->targetCallback();
  if (target == Orb::String8("ShowGuestWatchAllCallback"))
    showGuestWatchAllCallback_->handleResponse(response);
  else if (target == Orb::String8("ShowGuestWatchInterfaceCallback"))
    showGuestWatchInterfaceCallback_->handleResponse(response);
  else if (target == Orb::String8("ShowGuestWatchVmCallback"))
    showGuestWatchVmCallback_->handleResponse(response);
  else
    return;
  inventory->responsesWithCallbackDel(requestId);
}

void GuestWatchSessSm::handleResponsesWithCallback() {
  if (initialized_) GW_TRACE(5, "void GuestWatch::GuestWatchSessSm::handleResponsesWithCallback()");
}

void GuestWatchSessSm::setTrigger() {
  if (!orbTriggerClock_) return;
  double const wakeUp = orbTriggerClock_->timeMin();
  if (wakeUp > Orb::now() + triggerDelay) orbTriggerClock_->timeMinIs(Orb::now() + triggerDelay);
}

void GuestWatchSessSm::triggerEvent() {
  if (eventTrigger_) eventTrigger_->genIdIs(eventTrigger_->genId() + 1);
}

void GuestWatchSessSm::hasNotificationActiveIs(bool on) {
  if (!ownNotificationActiveIs(*this, on)) return;
  notificationActiveIs(on, orbVi_, orbStatus_, cliRequestDirSm_, orbTriggerClock_);
  Ptr const self(this);
  vmSm_.forEach(self, [on](VmSm& sm) { sm.hasNotificationActiveIs(on); });
  esxSm_.forEach(self, [on](EsxSm& sm) { sm.hasNotificationActiveIs(on); });
  notificationActiveIs(on, portGroupCollectionSm_, vxlanSegmentSm_);
  dvsSm_.forEach(self, [on](DVSSm& sm) { sm.hasNotificationActiveIs(on); });
}

void GuestWatchSessSm::orbDoZombieReactors(bool on) { zombieStateIs(*this, on, orbVi_, orbStatus_, orbTriggerClock_); }

GuestWatchSessSm::Ptr guestWatchSessSmFactory(
    Orb::Ptr<VmwareVI::VI> const& vi, Orb::Ptr<GuestWatch::Status> const& status,
    Orb::Ptr<Orb::Dir const> const& sessionConfig, Orb::Ptr<Bridging::Config const> const& bridgingConfig,
    Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::RestThread> const& restThread,
    Orb::Ptr<Orb::Dir> const& cliRequestDir, Orb::Ptr<Agent::AgentCommandRequestStatus> const& cliRequestStatus,
    Orb::Ptr<Event::Trigger> const& eventTrigger, Orb::Ptr<Orb::Clock const> const& triggerClock) {
  return startedSm<GuestWatchSessSm>(vi, status, sessionConfig, bridgingConfig, soapThread, restThread, cliRequestDir,
                                     cliRequestStatus, eventTrigger, triggerClock);
}

}  // namespace GuestWatch
