#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/orb/RateLimiter.h"
#include "platform/vmwarevi/ConnectionSm.h"
#include "platform/vmwarevi/LoginBackoff.h"
#include "platform/vmwarevi/VmwareViStatus.h"
#include "platform/vmwarevi/VmwareViVs.h"
#include "platform/vmwarevi/VsSync.h"

namespace VmwareVI {

// Finds the vShield model an owner publishes now; null when it has none. The owner's library gives it
// (this library does not know the owner's type). Loop thread.
using VsModelLocator = std::function<VS::Ptr(Orb::Entity const& owner)>;

// A vShield manager connection: serves the REST requests of its thread with a backend chosen by the URL
// of its settings, keeps the vShield session and REST statuses current and fills the vShield model.
//
// Session state: 1 from the first request on (the session is started), 2 once logged in; a lost
// connection or a refused login moves it back to 1, and the next request logs in again, unless the
// manager refused these very credentials lately (LoginBackoff). Settings that differ from those of the
// session (URL, user name, password, TLS) end it: the next request logs in with them. A heartbeat logs
// in when needed; a batch (or a single read) reads the VXLAN configuration and synchronises the model
// with it, kApplyChanges changes per turn of the loop (a newer read takes over from one not yet applied
// whole), unless the settings changed since it read. The model synchronised is the one the owner of the
// given model publishes at that time: when the owner has replaced it (found with the given
// VsModelLocator), the new one is filled. With `logEvents`, a failed call raises the event-log message
// VMWAREVI_RPC_FAULT; a failed login at most once a minute for the same reason.
class VmwareVsSm : public ConnectionSm<VmwareVsSm, RestRequestHandler> {
 public:
  using Ptr = Orb::Ptr<VmwareVsSm>;

  // A turn of the loop applies this many changes of a read at most: a change costs the agent a millisecond at
  // most (its machines on the status are notified of each), so that a turn stays short.
  static constexpr std::size_t kApplyChanges = 100;

  VmwareVsSm(RestStatus::Ptr restStatus, SessionStatus::Ptr sessionStatus, VsConfig::PtrConst vsConfig, VS::Ptr vs,
             bool logEvents, VsModelLocator locator);

  RestStatus::Ptr const& restStatus() const { return restStatus_; }
  VsConfig::PtrConst const& vsConfig() const { return vsConfig_; }
  bool logEvents() const { return logEvents_; }
  // The model synchronised now.
  VS::Ptr const& vs();

  // Two heartbeats waiting do the same.
  bool coalesces(WebServiceRequest const& queued, WebServiceRequest const& added) const override;

  char const* orbTypeName() const override { return "VmwareVI::VmwareVsSm"; }

 private:
  // A read of one batch member.
  struct Read {
    VsDataType what;
    std::string resourcePath;
  };

  Job workFor(WebServiceRequest const& request) override;

  // Worker thread.
  bool doLogin(Worker& w, Credentials const& c);
  void doHeartbeat(Worker& w, Credentials const& c);
  void doSynchronize(Worker& w, Credentials const& c, std::vector<Read> const& reads);
  void doFault(Worker& w, Fault const& f, bool login = false);

  // Loop thread.
  Credentials credentials() const;
  void handleStarted();
  void handleFault(Fault const& f, bool login);
  // The read in hand (made with `readWith`), applied from now on in place of any not applied whole yet.
  void handleRead(std::shared_ptr<Data::VsConfiguration const> read, Credentials const& readWith);
  void doApply();

  RestStatus::Ptr restStatus_;
  VsConfig::PtrConst vsConfig_;
  VS::Ptr vs_;
  // The entity that held the given model, to find its successor.
  Orb::Ptr<Orb::Entity const> owner_;
  VsModelLocator locator_;
  bool logEvents_;
  // A manager refusing a login is asked again and again: its message is written once a minute.
  static constexpr double kLoginFaultInterval = 60.0;
  Orb::RateLimiter loginFaultLog_{kLoginFaultInterval, 1.0};
  std::optional<VsApply> applying_;
  Credentials readWith_;
  // Whether a turn of the loop is asked for the next slice; the turn runs only while this machine lives.
  bool applyPosted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Worker thread: the session and the settings it logged in with.
  std::unique_ptr<VsBackend> backend_;
  Credentials loggedIn_;
  LoginBackoff backoff_;
};

// Without a locator the given model is the one filled.
VmwareVsSm::Ptr vmwareVsSmFactory(RestStatus::Ptr const& restStatus, SessionStatus::Ptr const& sessionStatus,
                                  VsConfig::PtrConst const& vsConfig, VS::Ptr const& vs, bool logEvents,
                                  VsModelLocator locator = {});

}  // namespace VmwareVI
