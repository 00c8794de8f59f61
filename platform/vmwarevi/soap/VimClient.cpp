#include "platform/vmwarevi/soap/VimClient.h"

#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/orb/Trace.h"
#include "platform/vmwarevi/soap/VimAnswer.h"

GW_TRACE_FILE("VimClient");

namespace VmwareVI::Soap {

namespace {

// The fixed entry point of the API, known without asking the server. The other references are
// learned from its RetrieveServiceContent answer or from later ones.
MoRef const kServiceInstance{"ServiceInstance", "ServiceInstance"};

// The wall-clock time as xsd:dateTime in UTC.
std::string utcNow() {
  // gmtime_r writes into our own tm, so other threads' time calls cannot disturb it. The text,
  // such as 2024-05-01T10:00:00Z, takes 20 characters and a terminator, well within the 32.
  std::time_t const t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// vimServiceVersions.xml: <namespaces><namespace><name>urn:vim25</name><version>8.0.2.0</version>...
struct ServiceNamespace {
  std::string name;
  std::string version;
};
// A namespace's older releases sit one level deeper, under priorVersions. The table does not list
// that element, so they are skipped and `version` keeps the current release.
struct ServiceVersions {
  std::vector<ServiceNamespace> namespaces;
};

// Found by argument-dependent lookup from the templates in VimDecode.h, so it has to stay in the
// same namespace as its struct. The table is static because the returned span points into it.
std::span<Field<ServiceNamespace> const> fieldsOf(ServiceNamespace const&) {
  static constexpr Field<ServiceNamespace> fields[] = {field<&ServiceNamespace::name>("name"),
                                                       field<&ServiceNamespace::version>("version")};
  return fields;
}

// Each "namespace" element appends one entry, since the member is a vector.
std::span<Field<ServiceVersions> const> fieldsOf(ServiceVersions const&) {
  static constexpr Field<ServiceVersions> fields[] = {field<&ServiceVersions::namespaces>("namespace")};
  return fields;
}

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// `url` with its path replaced by what `path` makes of it; `url` itself when it does not parse.
template <class PathFn>
std::string withPath(std::string const& url, PathFn path) {
  // The unique_ptr frees the handle on each return path; the strings curl hands out need curl_free
  // of their own.
  Url u(curl_url(), &curl_url_cleanup);
  char* old = nullptr;
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_PATH, &old, 0) != CURLUE_OK)
    return url;
  // Copied into a std::string first, because curl owns `old` until the curl_free below.
  std::string const newPath = path(std::string(old));
  curl_free(old);
  char* out = nullptr;
  if (curl_url_set(u.get(), CURLUPART_PATH, newPath.c_str(), 0) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK)
    return url;
  std::string result(out);
  curl_free(out);
  return result;
}

// Curl reports a URL without a path as "/", so that counts as bare too. A path such as /custom/sdk
// is kept.
std::string sdkUrl(std::string const& url) {
  return withPath(url, [](std::string const& path) { return path.empty() || path == "/" ? "/sdk" : path; });
}

// The list lies below the SDK path: /sdk and /sdk/ both give /sdk/vimServiceVersions.xml.
std::string versionsUrl(std::string const& sdk) {
  return withPath(sdk, [](std::string const& path) {
    return (path.ends_with('/') ? path : path + "/") + "vimServiceVersions.xml";
  });
}

// Keeps the start of the body next to the status, so that an error page's text reaches the caller.
VimError httpError(long status, std::string body) {
  VimError error;
  error.kind = VimError::Kind::httpStatus;
  error.httpStatus = status;
  error.body = std::move(body);
  error.message = "HTTP status " + std::to_string(status);
  return error;
}

}  // namespace

// Sends nothing; an endpoint that cannot be reached shows at the first call. The URL is completed
// here once, and url() returns the completed form.
VimClient::VimClient(VimClientConfig config)
    : http_(std::move(config.http)), url_(sdkUrl(config.url)), apiVersion_(std::move(config.apiVersion)) {}

void VimClient::sessionFrom(VimClient const& other) {
  http_.sessionFrom(other.http_);
  apiVersion_ = other.apiVersion_;
  content_ = other.content_;
}

// `value` is also the result for an answer without returnval, so callers choose its starting state
// with care. `serverWaitSeconds` tells the HTTP layer how long the server may hold back its answer
// on purpose.
template <class T>
VimResult<T> VimClient::call(SoapRequest& request, T value, long serverWaitSeconds) {
  // Must come first: the SOAPAction header below is built from apiVersion_, for example
  // urn:vim25/6.7.
  if (auto error = ensureApiVersion()) return *error;
  std::string const envelope = request.envelope();
  auto const start = std::chrono::steady_clock::now();
  // Two layers can fail: `answer` holds the exchange's error, `failure` what the parser found in a
  // body that did arrive.
  VimOutcome failure;
  auto answer = http_.postSoap(url_, envelope, "urn:vim25/" + apiVersion_, serverWaitSeconds,
                               [&](ByteSource& body) { failure = readAnswer(body, request.method(), value); });
  // Recorded before the error checks, so lastExchange() also describes a failed call, with 0 bytes
  // when there was no answer.
  last_ = {request.method(), answer ? answer->bodyBytes : 0,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
  if (!answer) {
    GW_TRACE(5, request.method() << ": " << describe(answer.error()));
    return answer.error();
  }
  GW_TRACE(8, request.method() << ": HTTP " << answer->status << ", " << last_.answerBytes << " bytes (at most "
                               << answer->mostUnread << " unread), " << last_.seconds << " s"
                               << (failure ? ", " + describe(*failure) : ""));
  if (failure) {
    // A fault is kept whatever the status, since SOAP servers send faults with 500. Other parse
    // failures under a non-2xx status are reported as that status: a 503 HTML page gives
    // httpStatus, the same page with 200 gives badAnswer.
    if (failure->kind != VimError::Kind::fault && answer->status / 100 != 2)
      return httpError(answer->status, std::move(answer->start));
    return *failure;
  }
  return value;
}

// Runs at most one successful lookup per client: a filled apiVersion_, configured or found, ends
// it at once. When the GET itself fails, apiVersion_ stays empty and the next call tries again.
VimOutcome VimClient::ensureApiVersion() {
  if (!apiVersion_.empty()) return std::nullopt;
  ServiceVersions versions;
  auto answer = http_.get(versionsUrl(url_), [&](ByteSource& body) {
    // The exception is caught inside the callback, so a page that is not the expected XML does not
    // fail the call. What was read before the error stays in `versions`.
    try {
      VimXmlReader reader(body);
      read(reader, reader.root(), versions);
      reader.finish();
    } catch (VimXmlError const& e) {
      GW_TRACE(5, "vimServiceVersions.xml: " << e.what());
    }
  });
  if (!answer) return answer.error();
  // The fallback is set before the status and the list are looked at, so a 404 or a list without
  // vim25 leaves 6.7 in place for the client's lifetime.
  apiVersion_ = kDefaultApiVersion;
  if (answer->status / 100 != 2) return std::nullopt;
  for (auto const& ns : versions.namespaces) {
    if (ns.name == kVim25Namespace && !ns.version.empty()) apiVersion_ = ns.version;
  }
  return std::nullopt;
}

// Asks the server until one answer has passed the checks, then uses content_ from there on;
// logout() leaves it in place.
VimOutcome VimClient::ensureServiceContent() {
  if (content_) return std::nullopt;
  auto content = retrieveServiceContent();
  return content ? VimOutcome() : content.error();
}

// Asks the server on every call, even when content_ is filled, and then replaces it.
VimResult<ServiceContent> VimClient::retrieveServiceContent() {
  SoapRequest request("RetrieveServiceContent", kServiceInstance);
  auto content = call(request, ServiceContent{});
  // Must precede the table below, which takes addresses inside the content.
  if (!content) return content;
  // Every later call is addressed to one of these: without them the server is no vCenter we can follow.
  std::pair<char const*, MoRef const*> const needed[] = {{"sessionManager", &content->sessionManager},
                                                         {"propertyCollector", &content->propertyCollector},
                                                         {"rootFolder", &content->rootFolder},
                                                         {"viewManager", &content->viewManager}};
  for (auto const& [name, ref] : needed) {
    if (ref->empty()) return badAnswer(std::string("service content without ") + name);
  }
  // Stored after the checks, so a filled content_ has these four references. eventManager is not
  // among them, and methods that need it test it themselves.
  content_ = content.value();
  return content;
}

// The session lives in the cookie that comes with the answer, not in the returned UserSession;
// http_ sends it with later requests.
VimResult<UserSession> VimClient::login(std::string const& userName, std::string const& password) {
  if (auto error = ensureServiceContent()) return *error;
  SoapRequest request("Login", content_->sessionManager);
  request.text("userName", userName).text("password", password);
  return call(request, UserSession{});
}

VimOutcome VimClient::logout() {
  VimOutcome outcome = ensureServiceContent();
  // An empty VimOutcome means no error, so this branch runs when the service content is at hand.
  if (!outcome) {
    SoapRequest request("Logout", content_->sessionManager);
    // The answer carries no returnval; the string is a placeholder that stays empty.
    auto done = call(request, std::string());
    if (!done) outcome = done.error();
  }
  http_.sessionClear();
  return outcome;
}

// Needs no service content, so it costs a single exchange once the version is known. The time is
// returned as the server's own text, unparsed.
VimResult<std::string> VimClient::currentTime() {
  SoapRequest request("CurrentTime", kServiceInstance);
  return call(request, std::string());
}

// The order container, type, recursive is that of the schema; there is one type element per
// managed type.
VimResult<MoRef> VimClient::createInventoryView() {
  if (auto error = ensureServiceContent()) return *error;
  SoapRequest request("CreateContainerView", content_->viewManager);
  request.ref("container", content_->rootFolder);
  for (auto const type : inventoryTypes()) request.text("type", type);
  request.text("recursive", "true");
  return call(request, MoRef{});
}

// Builds one spec: a propSet per managed type saying what to read, then an objectSet per starting
// point saying where. The collector's parts are left out when `eventCollector` is empty.
VimResult<MoRef> VimClient::createInventoryFilter(MoRef const& view, MoRef const& eventCollector) {
  if (auto error = ensureServiceContent()) return *error;
  SoapRequest request("CreateFilter", content_->propertyCollector);
  request.open("spec");
  for (auto const type : inventoryTypes()) {
    request.open("propSet").text("type", type).text("all", "false");
    // inventoryProperties() is one flat list over all types, so each pass picks the paths of its
    // own type.
    for (auto const& p : inventoryProperties()) {
      if (p.managedType == type) request.text("pathSet", p.path);
    }
    request.close();
  }
  // The schema wants every propSet before the first objectSet.
  PropertyPath const& page = eventPageProperty();
  if (!eventCollector.empty())
    request.open("propSet").text("type", page.managedType).text("all", "false").text("pathSet", page.path).close();
  // skip=true keeps the view itself out of the updates; the traversal below follows its "view"
  // property to the objects in it, and skip=false there reports them.
  request.open("objectSet").ref("obj", view).text("skip", "true");
  request.open("selectSet", "TraversalSpec")
      .text("name", "traverseView")
      .text("type", "ContainerView")
      .text("path", "view")
      .text("skip", "false")
      .close();
  request.close();
  // The collector is itself the object to report, so it needs no traversal and is not skipped.
  if (!eventCollector.empty()) request.open("objectSet").ref("obj", eventCollector).text("skip", "false").close();
  request.close();
  request.text("partialUpdates", "false");
  return call(request, MoRef{});
}

VimResult<MoRef> VimClient::createEventCollector(std::span<std::string_view const> eventTypes) {
  if (auto error = ensureServiceContent()) return *error;
  // Tested here because retrieveServiceContent() accepts a content without it.
  if (content_->eventManager.empty()) return badAnswer("service content without eventManager");
  // The server's clock, not ours: what it logged before the collector is history, not news.
  auto const now = currentTime();
  if (!now) return now.error();
  SoapRequest request("CreateCollectorForEvents", content_->eventManager);
  request.open("filter");
  // The server's text goes back unchanged, so no clock difference or reformatting can shift the
  // start.
  request.open("time").text("beginTime", now.value()).close();
  for (auto const type : eventTypes) request.text("eventTypeId", type);
  request.close();
  return call(request, MoRef{});
}

// Gathers through the streaming overload, whose own answer has no objects, and puts them in at the
// end. On failure the objects gathered so far are dropped.
VimResult<UpdateSet> VimClient::waitForUpdatesEx(std::string const& version, int maxWaitSeconds, int maxObjectUpdates) {
  UpdateSet collected;
  auto set = waitForUpdatesEx(version, maxWaitSeconds, maxObjectUpdates,
                              [&](ObjectUpdate&& object) { collected.objects.push_back(std::move(object)); });
  if (!set) return set;
  set->objects = std::move(collected.objects);
  return set;
}

VimResult<UpdateSet> VimClient::waitForUpdatesEx(std::string const& version, int maxWaitSeconds, int maxObjectUpdates,
                                                 ObjectSink const& sink) {
  if (auto error = ensureServiceContent()) return *error;
  SoapRequest request("WaitForUpdatesEx", content_->propertyCollector);
  request.text("version", version).open("options").text("maxWaitSeconds", std::to_string(maxWaitSeconds));
  // Left out when 0 or less, which leaves the size of the answer to the server.
  if (maxObjectUpdates > 0) request.text("maxObjectUpdates", std::to_string(maxObjectUpdates));
  request.close();
  // Starts with the version asked for: when the wait ends without change there is no returnval,
  // and the caller gets the same version back with no objects.
  StreamedUpdateSet none{UpdateSet{version, false, {}}, sink};
  // The wait is passed on as well, since a silent server is expected for that long.
  auto answer = call(request, std::move(none), maxWaitSeconds);
  if (!answer) return answer.error();
  return std::move(answer->set);
}

// The filter itself is addressed, so no service content is needed.
VimOutcome VimClient::destroyFilter(MoRef const& filter) {
  SoapRequest request("DestroyPropertyFilter", filter);
  auto done = call(request, std::string());
  return done ? VimOutcome() : done.error();
}

VimResult<std::vector<PhysicalNicHint>> VimClient::queryNetworkHint(MoRef const& networkSystem) {
  SoapRequest request("QueryNetworkHint", networkSystem);
  auto hints = call(request, std::vector<PhysicalNicHint>());
  if (hints) {
    for (auto& hint : hints.value()) {
      if (!hint.lldp) continue;
      // LLDP sends the neighbour's name as one of its key/value parameters, not as an element of
      // its own, so it is copied out here. Without such a parameter systemName stays as it was.
      for (auto const& p : hint.lldp->parameter) {
        if (p.key == "System Name") hint.lldp->systemName = p.value;
      }
    }
  }
  return hints;
}

VimResult<std::string> VimClient::postEvent(MoRef const& entity, std::string const& name, std::string const& message) {
  if (auto error = ensureServiceContent()) return *error;
  if (content_->eventManager.empty()) return badAnswer("service content without eventManager");
  // The root folder is posted under the fixed name "Datacenters"; `name` is not used then.
  bool const root = entity.empty();
  MoRef const& on = root ? content_->rootFolder : entity;
  SoapRequest request("PostEvent", content_->eventManager);
  // The schema asks for these of every event; the server sets its own key, chain and time.
  request.open("eventToPost", "GeneralUserEvent")
      .text("key", "0")
      .text("chainId", "0")
      .text("createdTime", utcNow())
      .text("userName", "")
      .text("message", message)
      .open("entity")
      .text("name", root ? "Datacenters" : name)
      .ref("entity", on)
      .close()
      .close();
  return call(request, std::string());
}

// Sends one portKeys element per key. It returns no ports; fetchDvPorts reads them afterwards.
VimOutcome VimClient::refreshDvPortState(MoRef const& dvs, std::vector<std::string> const& portKeys) {
  SoapRequest request("RefreshDVPortState", dvs);
  for (auto const& key : portKeys) request.text("portKeys", key);
  auto done = call(request, std::string());
  return done ? VimOutcome() : done.error();
}

VimResult<std::vector<DistributedVirtualPort>> VimClient::fetchDvPorts(MoRef const& dvs,
                                                                       std::vector<std::string> const& portKeys) {
  SoapRequest request("FetchDVPorts", dvs);
  // The element is spelled portKey here, but portKeys in the refresh request.
  request.open("criteria", "DistributedVirtualSwitchPortCriteria");
  for (auto const& key : portKeys) request.text("portKey", key);
  request.close();
  return call(request, std::vector<DistributedVirtualPort>());
}

VimResult<std::vector<LoggedEvent>> VimClient::queryEvents(std::string const& eventType) {
  if (auto error = ensureServiceContent()) return *error;
  SoapRequest request("QueryEvents", content_->eventManager);
  // No time limits are set, so the filter selects by type alone.
  request.open("filter").text("eventTypeId", eventType).close();
  return call(request, std::vector<LoggedEvent>());
}

}  // namespace VmwareVI::Soap
