#pragma once

#include <string>
#include <utility>

#include "platform/orb/Clock.h"
#include "platform/vmwarevi/RequestHandler.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace VmwareVI {

// What the vCenter and the vShield state machines share: the session status and the work status they keep
// current, and the split of every request into work on the worker thread and results on the loop.
// `Self` is the machine itself.
template <class Self, class Handler>
class ConnectionSm : public Handler {
 public:
  SessionStatus::Ptr const& sessionStatus() const { return sessionStatus_; }

  // The work of the request, led by noting on the work status that the worker took it up.
  Job jobFor(Orb::Ptr<WebServiceRequest const> const& request) final {
    Job work = workFor(*request);
    if (!work) return work;
    return [this, name = request->name(), work = std::move(work)](Worker& w) {
      post(w, [name](Self& sm) { sm.requestTaken(name); });
      work(w);
    };
  }

 protected:
  ConnectionSm(Orb::Name const& name, SessionStatus::Ptr sessionStatus, WebServiceStatus::Ptr workStatus)
      : Handler(name), sessionStatus_(std::move(sessionStatus)), workStatus_(std::move(workStatus)) {}

  // Loop thread: the work to do for a request; empty for a request this machine does not serve.
  virtual Job workFor(WebServiceRequest const& request) = 0;

  // Worker thread: hands `f(machine)` to the loop; the result keeps the machine alive until it has run.
  template <class F>
  void post(Worker& w, F f) {
    w.post([self = Orb::Ptr<Self>(static_cast<Self*>(this)), f = std::move(f)] { f(*self); });
  }

  // Loop thread.
  SessionState sessionState() const { return sessionStatus_ ? sessionStatus_->sessionState() : kSessionDown; }
  void sessionStateIs(SessionState s) {
    if (!sessionStatus_ || sessionStatus_->sessionState() == s) return;
    sessionStatus_->sessionStateIs(s);
    sessionStatus_->lastStateChangeTimeIs(Orb::now());
  }
  void faultNoted(Fault const& f) {
    if (!workStatus_) return;
    workStatus_->faultsIs(workStatus_->faults() + 1);
    workStatus_->lastFaultIs(f.rpc + ": " + f.text);
  }

  void requestTaken(Orb::Name const& request) {
    if (!workStatus_) return;
    workStatus_->requestsIs(workStatus_->requests() + 1);
    workStatus_->lastRequestIs(request);
  }

 private:
  SessionStatus::Ptr sessionStatus_;
  WebServiceStatus::Ptr workStatus_;
};

}  // namespace VmwareVI
