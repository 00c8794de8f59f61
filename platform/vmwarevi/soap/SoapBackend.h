#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/vmwarevi/Backend.h"
#include "platform/vmwarevi/soap/InventoryState.h"
#include "platform/vmwarevi/soap/VimClient.h"

// A real vCenter through the vSphere Web Services API: the URL "https://HOST[:PORT]/sdk".
namespace VmwareVI::Soap {

// Registers the "https" scheme for vCenter URLs. Call once at start; calling again is harmless.
void registerBackends();

// One connection. The inventory is followed with one property filter on a view of every object the
// inventory shows; its changes come as whole records, made from what this connection keeps of every
// object. The same filter watches an event collector of the session for vMotion; a server without one
// is followed without vMotion. Faults: NotAuthenticated (and a refused login) are notAuthenticated, no answer
// (connection, TLS, time-out, HTTP error status) is unreachable, anything else the server said is failed.
// An update wait on a server silent past its time-out goes on, a few times, while a second connection in the
// same session gets an answer; one given up on resumes, where the session stands and the server versions
// its changes, from the version applied.
class SoapBackend : public Backend {
 public:
  // How many objects one answer of the full retrieval carries at most (servers that honour it).
  static constexpr int kObjectsPerAnswer = 2000;

  // How often an update wait on a silent server is given another time-out because its session answers.
  static constexpr int kPatience = 2;

  // How long logging out may hold up the end of a connection.
  static constexpr std::chrono::seconds kLogoutTime{2};

  SoapBackend(std::string const& url, TlsSettings const& tls);
  // For tests: the transport settings as they are.
  explicit SoapBackend(VimClientConfig config);
  // Logs out of a session that still stands: the server would keep it until its idle time-out.
  ~SoapBackend() override;

  void stopWhenIs(std::function<bool()> stop) override;
  Outcome connect() override;
  Outcome login(std::string const& username, std::string const& password) override;
  Outcome checkSession() override;
  Result<Data::Inventory> retrieveInventory() override;
  Result<Data::Updates> waitForUpdates(double maxWait, Pause& pause) override;
  Result<std::vector<Data::HostHints>> queryNetworkHints(std::vector<Data::HostQuery> const& hosts) override;
  // A GeneralUserEvent through EventManager.PostEvent (LogUserEvent is not served by every server).
  Outcome logEvent(LogMsg const& msg) override;
  Result<std::map<std::string, OrbDvPortStat>> fetchDvPorts(std::string const& dvsKey,
                                                            std::vector<std::string> const& portKeys) override;

 private:
  // Creates the session's collector of VM move events; without it, moves are not followed.
  void followVmMoves();
  // Reads answers from version_ on, each object into the sink, until one is not truncated.
  VimOutcome follow(int maxWaitSeconds, ObjectSink const& sink);
  // Whether the session answers on a second connection (while the first waits on a silent server), at
  // most kPatience times a wait.
  bool sessionAnswers();
  // The fault of a failed call; notes whether the session may still stand.
  Fault failed(char const* rpc, VimError const& error);
  template <class T>
  Outcome outcomeOf(char const* rpc, VimResult<T> const& result);

  bool tlsUnverified_;
  // Whether the session may still stand on the server.
  bool loggedIn_ = false;
  std::function<bool()> stop_;
  VimClientConfig const config_;
  VimClient client_;
  std::optional<VimClient> second_;
  InventoryState state_;
  MoRef view_;
  MoRef filter_;
  MoRef eventCollector_;
  std::string version_;
  // Whether the server's versions name its changes: one that answers changes under the version asked for
  // (vcsim's "-") cannot be asked again from where a lost answer began.
  bool versioned_ = true;
  int patience_ = 0;
  bool trimDue_ = false;
};

}  // namespace VmwareVI::Soap
