#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vmwarevi/ConnectionSm.h"
#include "platform/vmwarevi/DvPortCounters.h"
#include "platform/vmwarevi/LoginBackoff.h"
#include "platform/vmwarevi/VmwareViInventory.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace VmwareVI {

// A vCenter connection: serves the requests of its SOAP thread with a backend chosen by the URL of its
// settings, keeps its session and SOAP statuses current and fills the inventory.
//
// Session state: 0 until the server answers, 1 while the login is pending or refused, 2 once logged in.
// A connect request always starts afresh, except that credentials the server refused lately are not sent
// again before their back-off has passed (LoginBackoff). The update connection (named kUpdateConnection) reads the
// whole inventory as soon as it has logged in (the inventory is then made to match it and `initialSync` is set); a
// session that has not read it reads it at its first update check. A blocking update check follows the changes for
// kUpdateWaitPeriod, each applied as it comes; one that does not block takes those there are. A host query asks for the
// hosts the inventory holds when it is carried out; the answer to the first one of every host after `initialSync` sets
// `initialNetworkHints`. Messages for vCenter (a LogMsgRequest) are posted in order; without a session, or from the
// first call that fails, the rest of the request is dropped and not tried again. A lost connection (no answer) moves
// the state to 0, a session the server no longer knows to 1; another failure of a call leaves the state. A session
// given up is logged out first where it may still stand (briefly: a server that does not answer does not hold up the
// next login). When the worker stops, the call under way ends soon and the session is logged out. With `logEvents`,
// failures and the login raise the event-log messages VMWAREVI_CONNECT_FAILED, VMWAREVI_LOGIN_ERROR, VMWAREVI_RPC_FAULT
// and VMWAREVI_VCENTER_CONNECTED. Credentials are never traced nor logged.
class VmwareVISm : public ConnectionSm<VmwareVISm, SoapRequestHandler> {
 public:
  using Ptr = Orb::Ptr<VmwareVISm>;

  // How long a blocking update check follows the changes, in seconds: the poll driver's period, so that
  // a change never waits for the next check.
  static constexpr double kUpdateWaitPeriod = 60.0;
  // The name of the connection that follows the inventory.
  static constexpr char kUpdateConnection[] = "UpdateThread";

  VmwareVISm(SoapStatus::Ptr soapStatus, SessionStatus::Ptr sessionStatus, Orb::String8 const& name,
             ViConfig::PtrConst viConfig, VI::Ptr vi, bool logEvents);

  SoapStatus::Ptr const& soapStatus() const { return soapStatus_; }
  ViConfig::PtrConst const& viConfig() const { return viConfig_; }
  VI::Ptr const& vi() const { return vi_; }
  bool logEvents() const { return logEvents_; }

  // Two blocking update checks waiting do the same.
  bool coalesces(WebServiceRequest const& queued, WebServiceRequest const& added) const override;
  // Messages for vCenter, thousands at a large start, let status checks and hints go first.
  bool yields(WebServiceRequest const& request) const override;

  char const* orbTypeName() const override { return "VmwareVI::VmwareVISm"; }

 private:
  enum class Phase { connect, login, call };
  // The hosts a host query asks for: one, or all the inventory holds.
  struct HostAsk {
    bool all = true;
    Orb::Name host;
  };

  Job workFor(WebServiceRequest const& request) override;

  // Worker thread.
  void doConnect(Worker& w, Credentials const& c);
  void doCheckConnection(Worker& w);
  void doCheckForUpdates(Worker& w, bool block);
  // Reads the whole inventory; false when that failed.
  bool doRetrieveInventory(Worker& w);
  // Applies the changes as they come, for `period` seconds.
  void doFollowUpdates(Worker& w, double period);
  void doQueryNetworkHints(Worker& w, HostAsk const& ask, std::string const& bridgeMacAddr);
  void doLogEvents(Worker& w, std::vector<LogMsg> const& msgs);
  void doFetchDvPorts(Worker& w, DvPortAsk const& ask);
  void doFault(Worker& w, Phase phase, Fault const& f);

  // Loop thread.
  Credentials credentials() const;
  std::vector<Data::HostQuery> hostQueries(HostAsk const& ask) const;
  void handleSessionState(SessionState s);
  void handleConnected(std::string const& url);
  void handleFault(Phase phase, Fault const& f);
  void handleInventory(Data::Inventory const& inventory);
  void handleUpdates(Data::Updates const& updates);
  void event(char const* name, std::string const& value) const;

  SoapStatus::Ptr soapStatus_;
  ViConfig::PtrConst viConfig_;
  VI::Ptr vi_;
  bool logEvents_;
  bool followsInventory_;
  // Loop thread: this connection read the inventory and so owns its `connected` flag.
  bool fillsInventory_ = false;
  // Worker thread.
  std::unique_ptr<Backend> backend_;
  bool synchronised_ = false;
  LoginBackoff backoff_;
};

VmwareVISm::Ptr vmwareVISmFactory(SoapStatus::Ptr const& soapStatus, SessionStatus::Ptr const& sessionStatus,
                                  Orb::String8 const& name, ViConfig::PtrConst const& viConfig, VI::Ptr const& vi,
                                  bool logEvents);

}  // namespace VmwareVI
