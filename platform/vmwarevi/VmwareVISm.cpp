#include "platform/vmwarevi/VmwareVISm.h"

#include "platform/orb/Clock.h"
#include "platform/orb/Make.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/EventMessages.h"
#include "platform/vmwarevi/FaultAdvice.h"
#include "platform/vmwarevi/InventorySync.h"
#include "platform/vmwarevi/NetworkHints.h"
#include "platform/vmwarevi/Url.h"
#include "platform/vmwarevi/WebServiceThread.h"

GW_TRACE_FILE("VmwareVISm");

namespace VmwareVI {

namespace {
// Where the operator reads how to set the vCenter connection up.
constexpr char kSettingsDoc[] = "docs/real-vcenter.md";
}  // namespace

VmwareVISm::VmwareVISm(SoapStatus::Ptr soapStatus, SessionStatus::Ptr sessionStatus, Orb::String8 const& name,
                       ViConfig::PtrConst viConfig, VI::Ptr vi, bool logEvents)
    : ConnectionSm(Orb::Name(name), sessionStatus, soapStatus),
      soapStatus_(std::move(soapStatus)),
      viConfig_(std::move(viConfig)),
      vi_(std::move(vi)),
      logEvents_(logEvents),
      followsInventory_(name == Orb::String8(kUpdateConnection)) {
  // A reused status may still read "connected" from an earlier connection.
  sessionStateIs(kSessionDown);
}

// A waiting request already does the added one's work: blocking checks, and host queries (one call per
// host) asking the same.
bool VmwareVISm::coalesces(WebServiceRequest const& queued, WebServiceRequest const& added) const {
  if (auto const* a = dynamic_cast<CheckForUpdatesRequest const*>(&added)) {
    auto const* q = dynamic_cast<CheckForUpdatesRequest const*>(&queued);
    return q && q->block() && a->block();
  }
  if (auto const* a = dynamic_cast<UpdateHostNwInfoRequest const*>(&added)) {
    auto const* q = dynamic_cast<UpdateHostNwInfoRequest const*>(&queued);
    return q && q->queryAllHosts() == a->queryAllHosts() && q->hostRef() == a->hostRef() &&
           q->bridgeMacAddr() == a->bridgeMacAddr();
  }
  return false;
}

bool VmwareVISm::yields(WebServiceRequest const& request) const {
  return dynamic_cast<LogMsgRequest const*>(&request) != nullptr;
}

Job VmwareVISm::workFor(WebServiceRequest const& request) {
  if (dynamic_cast<ConnectRequest const*>(&request)) return [this, c = credentials()](Worker& w) { doConnect(w, c); };
  if (dynamic_cast<ConnectionStatusRequest const*>(&request)) return [this](Worker& w) { doCheckConnection(w); };
  if (auto const* r = dynamic_cast<CheckForUpdatesRequest const*>(&request))
    return [this, block = r->block()](Worker& w) { doCheckForUpdates(w, block); };
  if (auto const* r = dynamic_cast<UpdateHostNwInfoRequest const*>(&request)) {
    return [this, ask = HostAsk{r->queryAllHosts(), r->hostRef()},
            bridge = r->bridgeMacAddr().stringValue()](Worker& w) { doQueryNetworkHints(w, ask, bridge); };
  }
  if (auto const* r = dynamic_cast<LogMsgRequest const*>(&request))
    return [this, msgs = r->logMsgQueue()](Worker& w) { doLogEvents(w, msgs); };
  if (auto const* r = dynamic_cast<RefreshDvPortRequest const*>(&request)) {
    auto const held = std::make_shared<HeldSocket>(r->socket());
    return [this, ask = dvPortAskOf(*r), held](Worker& w) {
      held->taken();
      doFetchDvPorts(w, ask);
    };
  }
  GW_TRACE(6, name() << ": no service for " << request.orbTypeName() << " " << request.name());
  return Job();
}

void VmwareVISm::doConnect(Worker& w, Credentials const& c) {
  backend_.reset();
  synchronised_ = false;
  if (!backoff_.allows(c, Orb::now())) {
    GW_TRACE(6, name() << ": login refused lately, not tried again before its back-off has passed");
    return;
  }
  auto made = newBackend(c.url, c.tls);
  if (!made.ok()) return doFault(w, Phase::connect, connectFaultAdvised(made.fault(), c.url, kSettingsDoc));
  std::unique_ptr<Backend> backend = std::move(made.value());
  backend->stopWhenIs(w.stopping());
  if (auto const f = backend->connect())
    return doFault(w, Phase::connect, connectFaultAdvised(*f, c.url, kSettingsDoc));
  post(w, [](VmwareVISm& sm) { sm.handleSessionState(kSessionUp); });
  if (auto const f = backend->login(c.username, c.password)) {
    if (f->kind == Fault::Kind::notAuthenticated) backoff_.refusedAt(c, Orb::now());
    return doFault(w, Phase::login, loginFaultAdvised(*f, c.username, c.url, kSettingsDoc));
  }
  backoff_.succeeded();
  backend_ = std::move(backend);
  post(w, [url = urlForDisplay(c.url)](VmwareVISm& sm) { sm.handleConnected(url); });
  if (followsInventory_) doRetrieveInventory(w);
}

void VmwareVISm::doCheckConnection(Worker& w) {
  if (!backend_) return;
  if (auto const f = backend_->checkSession()) doFault(w, Phase::call, *f);
}

void VmwareVISm::doCheckForUpdates(Worker& w, bool block) {
  if (!backend_) return;
  if (!synchronised_) {
    doRetrieveInventory(w);
    return;
  }
  doFollowUpdates(w, block ? kUpdateWaitPeriod : 0.0);
}

bool VmwareVISm::doRetrieveInventory(Worker& w) {
  auto read = backend_->retrieveInventory();
  if (!read.ok()) {
    doFault(w, Phase::call, read.fault());
    return false;
  }
  synchronised_ = true;
  auto const inventory = std::make_shared<Data::Inventory const>(std::move(read.value()));
  post(w, [inventory](VmwareVISm& sm) { sm.handleInventory(*inventory); });
  return true;
}

void VmwareVISm::doFollowUpdates(Worker& w, double period) {
  double const end = Orb::now() + period;
  for (;;) {
    auto read = backend_->waitForUpdates(std::max(0.0, end - Orb::now()), w);
    if (!read.ok()) return doFault(w, Phase::call, read.fault());
    auto const updates = std::make_shared<Data::Updates const>(std::move(read.value()));
    post(w, [updates](VmwareVISm& sm) { sm.handleUpdates(*updates); });
    // A worker that must not block takes what is due once; one that must stop stops.
    if (WebServiceThread::deterministic() || Orb::now() >= end || !w.sleepUntil(0)) return;
  }
}

void VmwareVISm::doQueryNetworkHints(Worker& w, HostAsk const& ask, std::string const& bridgeMacAddr) {
  if (!backend_) return;
  std::vector<Data::HostQuery> hosts;
  // Every host of the synchronised inventory: its answer tells that the uplinks are tied (initialNetworkHints).
  bool allSynchronised = false;
  if (!w.onLoop([&] {
        hosts = hostQueries(ask);
        allSynchronised = ask.all && vi_ && vi_->initialSync();
      }))
    return;
  auto read = backend_->queryNetworkHints(hosts);
  if (!read.ok()) return doFault(w, Phase::call, read.fault());
  auto const hints = std::make_shared<std::vector<Data::HostHints> const>(std::move(read.value()));
  post(w, [hints, bridgeMacAddr, allSynchronised](VmwareVISm& sm) {
    if (!sm.vi_) return;
    applyNetworkHints(*sm.vi_, *hints, bridgeMacAddr);
    if (allSynchronised) sm.vi_->initialNetworkHintsIs(true);
  });
}

void VmwareVISm::doLogEvents(Worker& w, std::vector<LogMsg> const& msgs) {
  if (!backend_) {
    GW_TRACE(6, name() << ": not connected, " << msgs.size() << " messages for vCenter dropped");
    return;
  }
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    if (auto const f = backend_->logEvent(msgs[i])) {
      GW_TRACE(6, name() << ": " << f->callAndReason() << ", " << msgs.size() - i << " messages for vCenter dropped");
      return doFault(w, Phase::call, *f);
    }
  }
}

void VmwareVISm::doFetchDvPorts(Worker& w, DvPortAsk const& ask) {
  if (!backend_) return post(w, [ask](VmwareVISm& sm) { dvPortFailureIs(sm.vi_.ptr(), ask, "not logged in"); });
  auto read = backend_->fetchDvPorts(ask.dvsKey, ask.portKeys);
  if (!read.ok()) {
    doFault(w, Phase::call, read.fault());
    return post(w, [ask, reason = read.fault().callAndReason()](VmwareVISm& sm) {
      dvPortFailureIs(sm.vi_.ptr(), ask, reason);
    });
  }
  post(w, [ask, counters = std::move(read.value())](VmwareVISm& sm) { dvPortCountersIs(sm.vi_.ptr(), ask, counters); });
}

void VmwareVISm::doFault(Worker& w, Phase phase, Fault const& f) {
  // A failed call leaves the session; anything else ends it.
  if (phase != Phase::call || f.kind != Fault::Kind::failed) {
    backend_.reset();
    synchronised_ = false;
  }
  post(w, [phase, f](VmwareVISm& sm) { sm.handleFault(phase, f); });
}

std::vector<Data::HostQuery> VmwareVISm::hostQueries(HostAsk const& ask) const {
  auto const query = [](Orb::Name const& key, EsxHost const* host) {
    return Data::HostQuery{key.stringValue(), host ? host->networkId().stringValue() : std::string()};
  };
  std::vector<Data::HostQuery> hosts;
  if (!ask.all) {
    hosts.push_back(query(ask.host, vi_ ? vi_->esxHost(ask.host).ptr() : nullptr));
  } else if (vi_) {
    hosts.reserve(vi_->esxHosts());
    for (auto it = vi_->esxHostIteratorConst(); it; ++it) hosts.push_back(query(it.key(), it.ptr().ptr()));
  }
  return hosts;
}

Credentials VmwareVISm::credentials() const {
  if (!viConfig_) return Credentials();
  return Credentials{viConfig_->url(), viConfig_->username(), viConfig_->password(),
                     TlsSettings{viConfig_->caFile(), viConfig_->insecureSkipVerify()}};
}

void VmwareVISm::handleSessionState(SessionState s) {
  sessionStateIs(s);
  if (fillsInventory_ && vi_) vi_->connectedIs(s == kSessionConnected);
}

void VmwareVISm::handleConnected(std::string const& url) {
  GW_TRACE(6, name() << ": logged in to " << url);
  handleSessionState(kSessionConnected);
  event("VMWAREVI_VCENTER_CONNECTED", url);
}

void VmwareVISm::handleFault(Phase phase, Fault const& f) {
  GW_TRACE(6, name() << ": " << f.rpc << " failed: " << f.text);
  faultNoted(f);
  switch (phase) {
    case Phase::connect:
      handleSessionState(kSessionDown);
      event("VMWAREVI_CONNECT_FAILED", f.text);
      return;
    case Phase::login:
      handleSessionState(f.kind == Fault::Kind::unreachable ? kSessionDown : kSessionUp);
      event("VMWAREVI_LOGIN_ERROR", f.text);
      return;
    case Phase::call:
      if (f.kind == Fault::Kind::unreachable) handleSessionState(kSessionDown);
      if (f.kind == Fault::Kind::notAuthenticated) handleSessionState(kSessionUp);
      event("VMWAREVI_RPC_FAULT", f.callAndReason());
      return;
  }
}

void VmwareVISm::handleInventory(Data::Inventory const& inventory) {
  if (!vi_) return;
  GW_TRACE(6, name() << ": inventory of " << inventory.hosts.size() << " hosts and " << inventory.vms.size() << " VMs");
  syncInventory(*vi_, inventory);
  fillsInventory_ = true;
  vi_->connectedIs(sessionState() == kSessionConnected);
  vi_->initialSyncIs(true);
}

void VmwareVISm::handleUpdates(Data::Updates const& updates) {
  if (!vi_) return;
  GW_TRACE(8, name() << ": " << updates.size() << " updates");
  applyUpdates(*vi_, updates);
  vi_->initialWaitForUpdateIs(true);
}

void VmwareVISm::event(char const* eventName, std::string const& value) const {
  if (logEvents_) raiseEvent(eventName, value);
}

VmwareVISm::Ptr vmwareVISmFactory(SoapStatus::Ptr const& soapStatus, SessionStatus::Ptr const& sessionStatus,
                                  Orb::String8 const& name, ViConfig::PtrConst const& viConfig, VI::Ptr const& vi,
                                  bool logEvents) {
  return Orb::make<VmwareVISm>(soapStatus, sessionStatus, name, viConfig, vi, logEvents);
}

}  // namespace VmwareVI
