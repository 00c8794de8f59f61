#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vmwarevi/Fault.h"
#include "platform/vmwarevi/InventoryData.h"
#include "platform/vmwarevi/LogMsg.h"
#include "platform/vmwarevi/VmwareViRequests.h"
#include "platform/vmwarevi/VsData.h"

// What the state machines ask of a vCenter or vShield manager. A backend is made for one URL, used by
// one worker thread at a time, may block, and touches no entity: it answers in plain data.
namespace VmwareVI {

// How a connection checks the server's certificate.
struct TlsSettings {
  // PEM file of the certificate authorities to trust; empty: the system's store.
  std::string caFile;
  // Off unless a session's configuration turns it on; a backend that honours it says so in the log.
  bool skipVerification = false;
  bool operator==(TlsSettings const&) const = default;
};

// The settings of one connection as the worker needs them. Never traced.
struct Credentials {
  std::string url;
  std::string username;
  std::string password;
  TlsSettings tls{};
  bool operator==(Credentials const&) const = default;
};

// How a blocking call waits: on the activity clock, so that virtual time drives it too.
class Pause {
 public:
  // Returns true once the clock reads `t` or later; false at once when the worker is stopping or must
  // not block (deterministic mode), in which case the call returns what it has.
  virtual bool sleepUntil(double t) = 0;

 protected:
  virtual ~Pause() = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Asked now and then during every call from now on; once it answers true, the call in progress ends
  // soon, failing as cancelled (how a worker that must stop is not held up). Ending the backend still
  // takes leave of the server, briefly.
  virtual void stopWhenIs(std::function<bool()> stop) { (void)stop; }

  virtual Outcome connect() = 0;
  virtual Outcome login(std::string const& username, std::string const& password) = 0;
  // Whether the logged-in session still stands.
  virtual Outcome checkSession() = 0;
  // Everything, as of now; the next wait reports the changes after it.
  virtual Result<Data::Inventory> retrieveInventory() = 0;
  // The changes since the retrieval or the last wait, in order. Waits up to `maxWait` seconds for the
  // first one (longer while a server busy with its answer shows it is there); none within that time gives
  // an empty list, and so does an answer given up on while the session stands: the next wait asks again.
  virtual Result<Data::Updates> waitForUpdates(double maxWait, Pause& pause) = 0;
  // The CDP/LLDP neighbours of the physical NICs of these hosts (hosts the server does not know are left
  // out of the answer). The network system is the inventory's, so that a connection that never read the
  // inventory can ask too.
  virtual Result<std::vector<Data::HostHints>> queryNetworkHints(std::vector<Data::HostQuery> const& hosts) = 0;
  // Enters the message in vCenter's event list, on the object its reference names when the inventory has
  // one, else on the inventory's root.
  virtual Outcome logEvent(LogMsg const& msg) = 0;
  // The counters of these ports of the distributed switch `dvsKey` (its reference), by port key; ports the
  // server does not report, or reports without counters, are left out.
  virtual Result<std::map<std::string, OrbDvPortStat>> fetchDvPorts(std::string const& dvsKey,
                                                                    std::vector<std::string> const& portKeys) = 0;
};

class VsBackend {
 public:
  virtual ~VsBackend() = default;

  virtual Outcome login(std::string const& username, std::string const& password) = 0;
  virtual Outcome heartbeat() = 0;
  // Reads one kind of VXLAN configuration from the resource into its collection of `into`.
  virtual Outcome read(VsDataType what, std::string const& resourcePath, Data::VsConfiguration& into) = 0;
};

}  // namespace VmwareVI
