#include "platform/vmwarevi/soap/SoapBackend.h"

#include <cmath>
#include <utility>

#include "platform/orb/Clock.h"
#include "platform/orb/FreeMemory.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/soap/DvPorts.h"
#include "platform/vmwarevi/soap/Neighbours.h"
#include "platform/vmwarevi/soap/VmMoves.h"
#include "platform/vmwarevi/wire/TlsWarning.h"

GW_TRACE_FILE("SoapBackend");

namespace VmwareVI::Soap {

namespace {

Fault faultOf(char const* rpc, VimError const& error) {
  Fault::Kind kind = Fault::Kind::unreachable;
  switch (error.kind) {
    case VimError::Kind::fault:
      kind = error.isFault("NotAuthenticated") || error.isFault("InvalidLogin") ? Fault::Kind::notAuthenticated
                                                                                : Fault::Kind::failed;
      break;
    case VimError::Kind::badAnswer:
    case VimError::Kind::answerTooLarge:
      kind = Fault::Kind::failed;
      break;
    default:  // no usable answer from the server
      break;
  }
  return Fault{kind, rpc, describe(error)};
}

VimClientConfig clientConfig(std::string const& url, TlsSettings const& tls) {
  VimClientConfig c;
  c.url = url;
  c.http.receiveTimeoutSeconds = SOCKET_RECV_TIMEOUT;
  c.http.skipTlsVerification = tls.skipVerification;
  c.http.caFile = tls.caFile;
  return c;
}

}  // namespace

void registerBackends() {
  backendFactoryIs("https", [](std::string const& url, TlsSettings const& tls) -> Result<std::unique_ptr<Backend>> {
    return std::unique_ptr<Backend>(new SoapBackend(url, tls));
  });
}

SoapBackend::SoapBackend(std::string const& url, TlsSettings const& tls) : SoapBackend(clientConfig(url, tls)) {}

SoapBackend::SoapBackend(VimClientConfig config)
    : tlsUnverified_(config.http.skipTlsVerification), config_(config), client_(std::move(config)) {}

SoapBackend::~SoapBackend() {
  if (!loggedIn_) return;
  auto const end = std::chrono::steady_clock::now() + kLogoutTime;
  client_.stopWhenIs([end] { return std::chrono::steady_clock::now() >= end; });
  if (auto const f = client_.logout()) GW_TRACE(5, "Logout: " << describe(*f));
}

void SoapBackend::stopWhenIs(std::function<bool()> stop) {
  stop_ = std::move(stop);
  client_.stopWhenIs(stop_);
}

Fault SoapBackend::failed(char const* rpc, VimError const& error) {
  Fault f = faultOf(rpc, error);
  // A cancelled call, and one the server did not answer in time, leave the session on the server.
  bool const mayStand = error.kind == VimError::Kind::cancelled || error.kind == VimError::Kind::timeOut;
  if (f.kind == Fault::Kind::notAuthenticated || (f.kind == Fault::Kind::unreachable && !mayStand)) loggedIn_ = false;
  return f;
}

template <class T>
Outcome SoapBackend::outcomeOf(char const* rpc, VimResult<T> const& result) {
  if (result) return std::nullopt;
  return failed(rpc, result.error());
}

Outcome SoapBackend::connect() {
  if (tlsUnverified_) tlsUnverifiedNoted("vCenter", client_.url());
  return outcomeOf("RetrieveServiceContent", client_.retrieveServiceContent());
}

Outcome SoapBackend::login(std::string const& username, std::string const& password) {
  Outcome const f = outcomeOf("Login", client_.login(username, password));
  loggedIn_ = !f;
  // The collector belongs to the session: a new session needs a new one.
  eventCollector_ = MoRef();
  if (loggedIn_) followVmMoves();
  return f;
}

void SoapBackend::followVmMoves() {
  auto collector = client_.createEventCollector(vmMoveEventTypes());
  if (!collector) {
    GW_TRACE(5, "CreateCollectorForEvents: " << describe(collector.error()) << ": vMotion is not followed");
    return;
  }
  eventCollector_ = collector.value();
}

Outcome SoapBackend::logEvent(LogMsg const& msg) {
  auto const on = state_.managedObject(msg.objectRef);
  return outcomeOf("PostEvent", client_.postEvent(on.ref, on.name, msg.text));
}

Result<std::map<std::string, OrbDvPortStat>> SoapBackend::fetchDvPorts(std::string const& dvsKey,
                                                                       std::vector<std::string> const& portKeys) {
  MoRef dvs = state_.managedObject(dvsKey).ref;
  if (dvs.empty()) dvs = MoRef{"VmwareDistributedVirtualSwitch", dvsKey};
  // Without the refresh vCenter answers counters it read earlier: still better than none.
  if (auto const refused = client_.refreshDvPortState(dvs, portKeys)) {
    if (!refused->isFault("MethodNotFound") && !refused->isFault("NotSupported"))
      return failed("RefreshDVPortState", *refused);
    GW_TRACE(5, "RefreshDVPortState: " << describe(*refused));
  }
  auto ports = client_.fetchDvPorts(dvs, portKeys);
  if (!ports) return failed("FetchDVPorts", ports.error());
  return dvPortCounters(ports.value(), portKeys);
}

Outcome SoapBackend::checkSession() { return outcomeOf("CurrentTime", client_.currentTime()); }

VimOutcome SoapBackend::follow(int maxWaitSeconds, ObjectSink const& sink) {
  for (;;) {
    auto set = client_.waitForUpdatesEx(version_, maxWaitSeconds, kObjectsPerAnswer, sink);
    if (!set) return set.error();
    version_ = set->version;
    if (!set->truncated) return std::nullopt;
    maxWaitSeconds = 0;  // the rest is ready
  }
}

Result<Data::Inventory> SoapBackend::retrieveInventory() {
  state_ = InventoryState();
  version_.clear();
  // The objects a filter has sent count as known to it: after a retrieval that failed half-way, only a
  // new filter sends everything again.
  if (!filter_.empty()) {
    if (auto const gone = client_.destroyFilter(filter_)) GW_TRACE(5, "DestroyPropertyFilter: " << describe(*gone));
    filter_ = MoRef();
  }
  if (view_.empty()) {
    auto view = client_.createInventoryView();
    if (!view) return failed("CreateContainerView", view.error());
    view_ = view.value();
  }
  auto filter = client_.createInventoryFilter(view_, eventCollector_);
  if (!filter) return failed("CreateFilter", filter.error());
  filter_ = filter.value();
  // Each object goes into the state as it is read: the answer is never held whole.
  if (auto const error = follow(0, [this](ObjectUpdate&& object) { state_.apply(std::move(object)); })) {
    state_ = InventoryState();
    return failed("WaitForUpdatesEx", *error);
  }
  GW_TRACE(6, client_.url() << ": " << state_.hosts() << " hosts, " << state_.vms() << " VMs");
  // The pieces of the answer lie freed between the objects kept.
  Orb::freeMemoryGiveBack();
  trimDue_ = true;
  return state_.inventory();
}

Result<Data::Updates> SoapBackend::waitForUpdates(double maxWait, Pause& pause) {
  // The retrieval's records, freed by the loop into this thread's heap, are gone by now.
  if (std::exchange(trimDue_, false)) Orb::freeMemoryGiveBack();
  // A worker that must stop, or one that must not block, is not kept waiting on the server. The server
  // waits in real time; `maxWait` is on the loop's clock.
  int const wait = WebServiceThread::deterministic() ? 0 : static_cast<int>(std::ceil(Orb::realSeconds(maxWait)));
  client_.stopWhenIs([this, &pause] { return !pause.sleepUntil(0) || (stop_ && stop_()); });
  // A server busy with a large answer is silent; it is waited for as long as its session answers.
  patience_ = kPatience;
  client_.stillThereIs([this] { return sessionAnswers(); });
  // The objects of an answer go into the state once the whole answer has come: a failed one changes nothing.
  std::vector<ObjectUpdate> answer;
  std::string const asked = version_;
  auto const error = follow(wait, [&](ObjectUpdate&& object) { answer.push_back(std::move(object)); });
  client_.stopWhenIs(stop_);
  client_.stillThereIs(nullptr);
  // An answer late past the time-out is no lost session: where the session stands, the next wait asks
  // again from the version applied, with the same filter.
  if (error && error->kind == VimError::Kind::timeOut && versioned_) {
    auto const stands = client_.currentTime();
    GW_TRACE(5, "WaitForUpdatesEx: " << describe(*error) << "; "
                                     << (stands ? "the session stands, resuming from version " + version_
                                                : "CurrentTime: " + describe(stands.error())));
    if (stands) return Data::Updates();
  }
  if (error) return this->failed("WaitForUpdatesEx", *error);
  if (!answer.empty() && version_ == asked) versioned_ = false;
  for (auto& object : answer) state_.apply(std::move(object));
  return state_.takeChanges();
}

bool SoapBackend::sessionAnswers() {
  if (patience_-- <= 0) return false;
  if (!second_) second_.emplace(config_);
  second_->sessionFrom(client_);
  second_->stopWhenIs(stop_);
  auto const now = second_->currentTime();
  GW_TRACE(5, "WaitForUpdatesEx: no answer yet; CurrentTime on a second connection: " << (now ? "answered, waiting on"
                                                                                              : describe(now.error())));
  return bool(now);
}

Result<std::vector<Data::HostHints>> SoapBackend::queryNetworkHints(std::vector<Data::HostQuery> const& hosts) {
  std::vector<Data::HostHints> out;
  for (auto const& [key, networkId] : hosts) {
    MoRef const* read = state_.networkSystem(key);
    MoRef const networkSystem = read && !read->empty() ? *read : MoRef{"HostNetworkSystem", networkId};
    if (networkSystem.empty()) continue;
    auto hints = client_.queryNetworkHint(networkSystem);
    if (!hints) {
      Fault const f = failed("QueryNetworkHint", hints.error());
      if (f.kind != Fault::Kind::failed) return f;
      // A host that cannot answer (disconnected, in maintenance) leaves the others.
      GW_TRACE(5, key << ": QueryNetworkHint: " << f.text);
      continue;
    }
    out.push_back(hostHints(key, hints.value()));
  }
  return out;
}

}  // namespace VmwareVI::Soap
