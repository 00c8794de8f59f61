/*
 * Reads a vShield Manager's configuration over HTTPS and turns each failure into a Fault that
 * names the call. Logins, heartbeats and reads all go through one GET helper, which parses the
 * body as it arrives and then judges transport, status and parse errors in that order. Login
 * stores the credentials in the HTTP client, so it must come before the other calls for them to
 * carry any. Reads fill a local list and move it into the caller's configuration only on success.
 */
#include "platform/vmwarevi/rest/RestBackend.h"

#include <optional>
#include <utility>

#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/rest/VsAnswers.h"
#include "platform/vmwarevi/wire/TlsWarning.h"

GW_TRACE_FILE("RestBackend");

namespace VmwareVI::Rest {

namespace {

// Applied last in the constructor, so the TLS settings and https-only win over whatever the
// caller's config says.
VimHttpConfig withTls(VimHttpConfig c, TlsSettings const& tls) {
  c.skipTlsVerification = tls.skipVerification;
  c.caFile = tls.caFile;
  c.httpsOnly = true;
  return c;
}

// Resource paths begin with a slash and are appended as they are, so a URL ending in "//" loses
// both. An empty string ends the loop at once.
std::string withoutTrailingSlash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

Fault transportFault(std::string const& call, VimError const& error) {
  // An answer that is too large came from a manager that was reached, so it counts as failed, not
  // unreachable.
  Fault::Kind const kind =
      error.kind == VimError::Kind::answerTooLarge ? Fault::Kind::failed : Fault::Kind::unreachable;
  return Fault{kind, call, describe(error)};
}

Fault statusFault(std::string const& call, HttpAnswer const& answer) {
  std::string const line = answer.statusLine.empty() ? "HTTP " + std::to_string(answer.status) : answer.statusLine;
  // A refused login is told by its status line alone; the body's start is quoted only for the
  // other statuses.
  if (answer.status == 401 || answer.status == 403) return Fault{Fault::Kind::notAuthenticated, call, line};
  return Fault{Fault::Kind::failed, call, answer.start.empty() ? line : line + ": " + answer.start};
}

}  // namespace

void registerVsBackends() {
  vsBackendFactoryIs("https", [](std::string const& url, TlsSettings const& tls) -> Result<std::unique_ptr<VsBackend>> {
    return std::unique_ptr<VsBackend>(new RestBackend(url, tls));
  });
}

VimHttpConfig RestBackend::defaultHttp() {
  VimHttpConfig c;
  c.receiveTimeoutSeconds = SOCKET_RECV_TIMEOUT;
  c.maxAnswerBytes = kMaxAnswerBytes;
  return c;
}

RestBackend::RestBackend(std::string url, TlsSettings const& tls, VimHttpConfig http)
    : url_(withoutTrailingSlash(std::move(url))),
      tlsUnverified_(tls.skipVerification),
      http_(withTls(std::move(http), tls)) {}

Outcome RestBackend::get(std::string const& call, std::string const& resource,
                         std::function<void(VimXmlReader&)> const& decode) {
  std::optional<std::string> malformed;
  auto answer = http_.get(url_ + resource,
                          [&](ByteSource& body) {
                            if (!decode) return;
                            try {
                              VimXmlReader reader(body);
                              decode(reader);
                            } catch (VimXmlError const& e) {
                              // The parse error is kept rather than thrown through the HTTP
                              // client, so that a transport or status fault, if there is one, is
                              // reported in its place.
                              malformed = e.what();
                            }
                          },
                          {"Accept: application/xml"});
  if (!answer) {
    GW_TRACE(5, call << ": " << describe(answer.error()));
    return transportFault(call, answer.error());
  }
  GW_TRACE(8, call << ": HTTP " << answer->status << ", " << answer->bodyBytes << " bytes");
  // Integer division: 204 gives 2 and passes, while a redirect's 302 gives 3 and becomes a fault.
  if (answer->status / 100 != 2) return statusFault(call, answer.value());
  if (malformed) return Fault{Fault::Kind::failed, call, "malformed answer: " + *malformed};
  return std::nullopt;
}

Outcome RestBackend::login(std::string const& username, std::string const& password) {
  if (tlsUnverified_) tlsUnverifiedNoted("vShield Manager", url_);
  http_.basicAuthIs(username, password);
  // The call is named "Login" although it fetches the heartbeat path, so that its faults can be
  // told from a heartbeat's. The credentials stay set even if it fails.
  return get("Login", kHeartbeatPath);
}

Outcome RestBackend::heartbeat() { return get(kHeartbeatPath, kHeartbeatPath); }

Outcome RestBackend::read(VsDataType what, std::string const& resourcePath, Data::VsConfiguration& into) {
  // Each list is kept aside until its answer has been read whole: a failed read changes nothing.
  auto const list = [&](auto& member, auto readList) -> Outcome {
    std::decay_t<decltype(*member)> records;
    // `records` has the member's own list type. On a fault the early return leaves the member as
    // it was.
    if (auto f = get(resourcePath, resourcePath, [&](VimXmlReader& r) { records = readList(r); })) return f;
    member = std::move(records);
    return std::nullopt;
  };
  switch (what) {
    case VsDataType::cluster:
      return list(into.clusters, readClusters);
    case VsDataType::multicastAddressRange:
      return list(into.multicastAddrRanges, readMulticastRanges);
    case VsDataType::networkScope:
      return list(into.networkScopes, readScopes);
    case VsDataType::vniRange:
      return list(into.vniRanges, readSegmentRanges);
    case VsDataType::vxlanSegment:
      return readWires(resourcePath, into);
    case VsDataType::heartBeat:
    case VsDataType::synchronize:
      break;
  }
  return Fault{Fault::Kind::failed, resourcePath, "not a configuration read"};
}

// The next start index is the number of wires held so far, not a multiple of the page size. If the
// manager sends 1000 at a time out of 2500, the indexes are 0, 1000 and 2000; steps of 1024 would
// skip wires.
Outcome RestBackend::readWires(std::string const& resourcePath, Data::VsConfiguration& into) {
  std::vector<Data::VxlanSegment> wires;
  for (;;) {
    std::string const page =
        resourcePath + "?pagesize=" + std::to_string(kWirePageSize) + "&startindex=" + std::to_string(wires.size());
    WirePage got;
    if (auto f = get(resourcePath, page, [&](VimXmlReader& r) { got = readWirePage(r, wires); })) return f;
    // The total is taken anew from each page. A total of 0 ends the loop after one request with an
    // empty list.
    if (wires.size() >= got.totalCount) break;
    // An empty page short of the total would leave the start index unchanged, and the same request
    // would be sent for ever.
    if (got.wires == 0)
      return Fault{Fault::Kind::failed, resourcePath,
                   "malformed answer: no virtual wire from " + std::to_string(wires.size()) + " of " +
                       std::to_string(got.totalCount)};
  }
  GW_TRACE(6, resourcePath << ": " << wires.size() << " virtual wires");
  into.vxlanSegments = std::move(wires);
  return std::nullopt;
}

}  // namespace VmwareVI::Rest
