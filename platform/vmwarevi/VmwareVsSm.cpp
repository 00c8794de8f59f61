/*
 * Splits each request between two threads: the loop thread copies the settings and resource paths
 * into a job, and a worker logs in when needed and calls the backend. The worker keeps the session
 * (backend_, loggedIn_, backoff_) to itself and sends each outcome back with post, so that the
 * statuses and the model change on the loop thread. A finished read is then applied to the model
 * in slices, a turn of the loop for each.
 */
#include "platform/vmwarevi/VmwareVsSm.h"

#include "platform/orb/ActivityManager.h"
#include "platform/orb/Clock.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Make.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/EventMessages.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/FaultAdvice.h"

GW_TRACE_FILE("VmwareVsSm");

namespace VmwareVI {

namespace {

constexpr char kSettingsDoc[] = "docs/real-vshield.md";

}  // namespace

// The base is initialised before the members, so restStatus is copied for it and moved only
// afterwards. owner_ reads the member vs_, not the moved-from parameter, and so vs_ must stay
// declared ahead of it.
VmwareVsSm::VmwareVsSm(RestStatus::Ptr restStatus, SessionStatus::Ptr sessionStatus, VsConfig::PtrConst vsConfig,
                       VS::Ptr vs, bool logEvents, VsModelLocator locator)
    : ConnectionSm(Orb::Name("VShieldSession"), std::move(sessionStatus), restStatus),
      restStatus_(std::move(restStatus)),
      vsConfig_(std::move(vsConfig)),
      vs_(std::move(vs)),
      owner_(vs_ ? vs_->parent() : nullptr),
      locator_(std::move(locator)),
      logEvents_(logEvents) {}

// The locator is asked only once the model's parent is no longer the owner. A null answer keeps
// the old model, and the next call asks again.
VS::Ptr const& VmwareVsSm::vs() {
  if (owner_ && vs_ && vs_->parent() != owner_.ptr() && locator_) {
    if (VS::Ptr now = locator_(*owner_)) vs_ = std::move(now);
  }
  return vs_;
}

bool VmwareVsSm::coalesces(WebServiceRequest const& queued, WebServiceRequest const& added) const {
  auto const heartbeat = [](WebServiceRequest const& r) {
    auto const* rest = dynamic_cast<RestRequest const*>(&r);
    return rest && rest->dataType() == VsDataType::heartBeat;
  };
  return heartbeat(queued) && heartbeat(added);
}

// The job holds copies, so a settings change after this call does not reach it. A request of
// another type gets an empty Job.
Job VmwareVsSm::workFor(WebServiceRequest const& request) {
  if (auto const* batch = dynamic_cast<BatchedRestRequest const*>(&request)) {
    std::vector<Read> reads;
    for (auto const& r : batch->restRequests()) reads.push_back(Read{r->dataType(), r->resourcePath()});
    return [this, c = credentials(), reads = std::move(reads)](Worker& w) { doSynchronize(w, c, reads); };
  }
  if (auto const* r = dynamic_cast<RestRequest const*>(&request)) {
    if (r->dataType() == VsDataType::heartBeat) return [this, c = credentials()](Worker& w) { doHeartbeat(w, c); };
    return [this, c = credentials(), reads = std::vector<Read>{Read{r->dataType(), r->resourcePath()}}](Worker& w) {
      doSynchronize(w, c, reads);
    };
  }
  GW_TRACE(6, "vShield: no service for " << request.orbTypeName() << " " << request.name());
  return Job();
}

// True when backend_ is a session logged in with `c`. Other credentials drop the old session
// first, even if the back-off then forbids a new login.
bool VmwareVsSm::doLogin(Worker& w, Credentials const& c) {
  if (backend_ && loggedIn_ == c) return true;
  backend_.reset();
  if (!backoff_.allows(c, Orb::now())) {
    GW_TRACE(6, "vShield: login refused lately, not tried again before its back-off has passed");
    return false;
  }
  post(w, [](VmwareVsSm& sm) { sm.handleStarted(); });
  auto made = newVsBackend(c.url, c.tls);
  if (!made.ok()) {
    doFault(w, connectFaultAdvised(made.fault(), c.url, kSettingsDoc), true);
    return false;
  }
  // The manager's login is also its first connection: a TLS failure is advised as one.
  if (auto const f = made.value()->login(c.username, c.password)) {
    // Only refused credentials start the back-off; an unreachable manager is tried again by the
    // next request.
    if (f->kind == Fault::Kind::notAuthenticated) backoff_.refusedAt(c, Orb::now());
    doFault(w, loginFaultAdvised(*f, c.username, c.url, kSettingsDoc), true);
    return false;
  }
  // backend_ is set after the login has succeeded, so a non-null one is a logged-in session and
  // loggedIn_ describes it.
  backoff_.succeeded();
  backend_ = std::move(made.value());
  loggedIn_ = c;
  post(w, [](VmwareVsSm& sm) { sm.sessionStateIs(kSessionConnected); });
  return true;
}

void VmwareVsSm::doHeartbeat(Worker& w, Credentials const& c) {
  if (!doLogin(w, c)) return;
  if (auto const f = backend_->heartbeat()) doFault(w, *f);
}

// The reads gather in one configuration that is posted only when all succeeded: if the second of
// three fails, nothing of the first reaches the model.
void VmwareVsSm::doSynchronize(Worker& w, Credentials const& c, std::vector<Read> const& reads) {
  if (!doLogin(w, c)) return;
  auto read = std::make_shared<Data::VsConfiguration>();
  for (auto const& r : reads)
    if (auto const f = backend_->read(r.what, r.resourcePath, *read)) return doFault(w, *f);
  post(w, [read, c](VmwareVsSm& sm) { sm.handleRead(read, c); });
}

// A fault of kind `failed` keeps the session; any other kind drops it, and the next request logs
// in again.
void VmwareVsSm::doFault(Worker& w, Fault const& f, bool login) {
  if (f.kind != Fault::Kind::failed) backend_.reset();
  post(w, [f, login](VmwareVsSm& sm) { sm.handleFault(f, login); });
}

// Built afresh on each call, since a settings change is noticed by comparing the result with what
// a session or a read was made with.
Credentials VmwareVsSm::credentials() const {
  if (!vsConfig_) return Credentials();
  return Credentials{vsConfig_->url(), vsConfig_->username(), vsConfig_->password(),
                     TlsSettings{vsConfig_->caFile(), vsConfig_->insecureSkipVerify()}};
}

// A connected session stays so while new settings are tried; the outcome of that login decides.
void VmwareVsSm::handleStarted() {
  if (sessionState() == kSessionDown) sessionStateIs(kSessionUp);
}

// With a turn already posted, that turn picks up the new read, so two chains of turns never run
// side by side.
void VmwareVsSm::handleRead(std::shared_ptr<Data::VsConfiguration const> read, Credentials const& readWith) {
  applying_.emplace(std::move(read));
  readWith_ = readWith;
  if (!applyPosted_) doApply();
}

void VmwareVsSm::doApply() {
  applyPosted_ = false;
  VS::Ptr const& model = vs();
  // What the manager of earlier settings holds never fills the model of the new ones.
  if (applying_ && (!model || credentials() != readWith_)) applying_.reset();
  if (!applying_) return;
  // False means that the share was spent first: 250 changes take three turns, of 100, 100 and 50.
  if (applying_->step(model, kApplyChanges)) {
    applying_.reset();
    return;
  }
  applyPosted_ = true;
  // The lambda holds a plain `this`, so it must find alive_ still there before it touches a
  // member.
  Orb::activityManager()->post([this, alive = std::weak_ptr(alive_)] {
    if (alive.lock()) doApply();
  });
}

// The fault is noted in any case; only the event is held back. The limiter is keyed by the text's
// hash, so a login failing for a new reason is reported at once.
void VmwareVsSm::handleFault(Fault const& f, bool login) {
  GW_TRACE(6, "vShield: " << f.rpc << " failed: " << f.text);
  faultNoted(f);
  if (f.kind != Fault::Kind::failed) sessionStateIs(kSessionUp);
  if (!logEvents_) return;
  if (login && !loginFaultLog_.admit(Orb::textHash(f.callAndReason()), Orb::now())) return;
  raiseEvent("VMWAREVI_RPC_FAULT", f.callAndReason());
}

VmwareVsSm::Ptr vmwareVsSmFactory(RestStatus::Ptr const& restStatus, SessionStatus::Ptr const& sessionStatus,
                                  VsConfig::PtrConst const& vsConfig, VS::Ptr const& vs, bool logEvents,
                                  VsModelLocator locator) {
  return Orb::make<VmwareVsSm>(restStatus, sessionStatus, vsConfig, vs, logEvents, std::move(locator));
}

}  // namespace VmwareVI
