#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vmwarevi/soap/VimTypes.h"
#include "platform/vmwarevi/wire/VimError.h"
#include "platform/vmwarevi/wire/VimHttp.h"

// The exchanges of the vSphere Web Services API that follow a vCenter inventory. Blocking; touches no
// entity; one thread at a time per client. Calls that need the service content fetch it on first use.
namespace VmwareVI::Soap {

class SoapRequest;

inline constexpr char kDefaultApiVersion[] = "6.7";

struct VimClientConfig {
  // The SDK endpoint, e.g. "https://vc.example.com/sdk"; "/sdk" is added to a URL without a path.
  std::string url;
  VimHttpConfig http;
  // Empty: the newest vim25 version the server lists in vimServiceVersions.xml (kDefaultApiVersion
  // when it lists none).
  std::string apiVersion;
};

// What the last exchange moved and took.
struct ExchangeStats {
  std::string method;
  std::size_t answerBytes = 0;
  double seconds = 0;
};

class VimClient {
 public:
  explicit VimClient(VimClientConfig config);

  std::string const& url() const { return url_; }
  std::string const& apiVersion() const { return apiVersion_; }
  ExchangeStats const& lastExchange() const { return last_; }
  // From any thread: the call in progress ends within about a second and every later call fails at
  // once, with `cancelled` (for stopping a worker that waits for updates).
  void cancel() { http_.cancel(); }
  // Asked a few times a second during exchanges; once it answers true, the exchange in progress fails
  // with `cancelled` (for a worker that must stop). Empty: never.
  void stopWhenIs(std::function<bool()> stop) { http_.stopWhenIs(std::move(stop)); }
  // Asked each time the server has been silent past a call's limit: true lets the call wait on.
  void stillThereIs(std::function<bool()> ask) { http_.stillThereIs(std::move(ask)); }
  // Joins the session of `other` (its cookie, API version and service content): a second connection.
  void sessionFrom(VimClient const& other);

  VimResult<ServiceContent> retrieveServiceContent();
  // A wrong user name or password fails with the fault "InvalidLogin".
  VimResult<UserSession> login(std::string const& userName, std::string const& password);
  // Ends the session; the cookie is dropped even when the server cannot be told.
  VimOutcome logout();
  // The server's clock: the cheap check that the server answers and the session stands
  // (fault "NotAuthenticated" once it does not).
  VimResult<std::string> currentTime();

  // A container view of the root folder, recursive, over the managed types of inventoryProperties().
  VimResult<MoRef> createInventoryView();
  // A property filter on the view's objects for the paths of inventoryProperties(), whole values; with
  // an event collector, its page of latest events as well.
  VimResult<MoRef> createInventoryFilter(MoRef const& view, MoRef const& eventCollector = {});
  // An event collector for the events of these types that the server logs from its current time on.
  VimResult<MoRef> createEventCollector(std::span<std::string_view const> eventTypes);
  // The first call (version "") answers the whole state, later ones the changes since `version`; after
  // `maxWaitSeconds` without change the answer is empty, keeping `version`. `maxObjectUpdates` > 0
  // caps the objects per answer (then `truncated` says more is ready).
  VimResult<UpdateSet> waitForUpdatesEx(std::string const& version, int maxWaitSeconds, int maxObjectUpdates = 0);
  // The same, each object handed to `sink` as soon as it is read; the answer's objects stay empty. When
  // the exchange fails, the sink may have had some of its objects.
  VimResult<UpdateSet> waitForUpdatesEx(std::string const& version, int maxWaitSeconds, int maxObjectUpdates,
                                        ObjectSink const& sink);
  // Ends a filter, so that its updates stop.
  VimOutcome destroyFilter(MoRef const& filter);
  // The CDP and LLDP neighbours of a host's physical NICs; `networkSystem` is its configManager.networkSystem.
  VimResult<std::vector<PhysicalNicHint>> queryNetworkHint(MoRef const& networkSystem);
  // Posts a GeneralUserEvent with the message on the named entity (the root folder when `entity` is empty).
  VimResult<std::string> postEvent(MoRef const& entity, std::string const& name, std::string const& message);
  // Has the distributed switch read the ports' state anew, counters included.
  VimOutcome refreshDvPortState(MoRef const& dvs, std::vector<std::string> const& portKeys);
  // The switch's ports with these keys.
  VimResult<std::vector<DistributedVirtualPort>> fetchDvPorts(MoRef const& dvs,
                                                              std::vector<std::string> const& portKeys);
  // The latest events of the type that vCenter keeps, newest first.
  VimResult<std::vector<LoggedEvent>> queryEvents(std::string const& eventType);

 private:
  // Sends the request and reads the answer's returnval elements into `value`.
  template <class T>
  VimResult<T> call(SoapRequest& request, T value, long serverWaitSeconds = 0);
  VimOutcome ensureApiVersion();
  VimOutcome ensureServiceContent();

  VimHttp http_;
  std::string url_;
  std::string apiVersion_;
  std::optional<ServiceContent> content_;
  ExchangeStats last_;
};

}  // namespace VmwareVI::Soap
