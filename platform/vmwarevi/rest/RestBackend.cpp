/*
 * Answers each call on the manager with one or more HTTP GETs and turns whatever goes wrong into a
 * Fault. Everything passes through get(), which decodes the body while it arrives and then weighs
 * transport, status and content in that order. read() picks the decoder and the bound for a list,
 * while readWires() joins as many pages as it takes. Both collect records aside and write to the
 * caller's configuration only after success. login() has to come first, as it gives the transport
 * the credentials that later requests use.
 */
#include "platform/vmwarevi/rest/RestBackend.h"

#include <chrono>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <utility>

#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/ClientGlobals.h"
#include "platform/vmwarevi/rest/VsAnswers.h"
#include "platform/vmwarevi/wire/TlsWarning.h"

GW_TRACE_FILE("RestBackend");

namespace VmwareVI::Rest {

namespace {

// The session's TLS settings replace those in the configuration passed in, and https is forced
// whatever that configuration said.
VimHttpConfig withTls(VimHttpConfig c, TlsSettings const& tls) {
  c.skipTlsVerification = tls.skipVerification;
  c.caFile = tls.caFile;
  c.httpsOnly = true;
  return c;
}

std::string withoutTrailingSlash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

Fault transportFault(std::string const& call, VimError const& error) {
  // An answer over the size limit proves that the manager was reached, so it fails the call
  // without counting as unreachable.
  Fault::Kind const kind =
      error.kind == VimError::Kind::answerTooLarge ? Fault::Kind::failed : Fault::Kind::unreachable;
  return Fault{kind, call, describe(error)};
}

// "120", "0.5".
std::string seconds(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

Fault statusFault(std::string const& call, HttpAnswer const& answer) {
  // An answer without a status line is named by its number, such as "HTTP 503".
  std::string const line = answer.statusLine.empty() ? "HTTP " + std::to_string(answer.status) : answer.statusLine;
  if (answer.status == 401 || answer.status == 403) return Fault{Fault::Kind::notAuthenticated, call, line};
  // The start of the body is added when there is one, as an error page often says more than the
  // status.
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

RestBackend::RestBackend(std::string url, TlsSettings const& tls, VimHttpConfig http, WirePaging paging)
    : url_(withoutTrailingSlash(std::move(url))),
      tlsUnverified_(tls.skipVerification),
      http_(withTls(std::move(http), tls)),
      paging_(paging) {}

Outcome RestBackend::get(std::string const& call, std::string const& resource,
                         std::function<void(VimXmlReader&)> const& decode) {
  std::optional<std::string> malformed;
  auto answer = http_.get(url_ + resource,
                          [&](ByteSource& body) {
                            // Heartbeats and logins pass no decoder; the status alone decides
                            // them.
                            if (!decode) return;
                            try {
                              VimXmlReader reader(body);
                              decode(reader);
                            } catch (VimXmlError const& e) {
                              // Kept for later and not thrown through the transport, because the
                              // status comes first: an HTML page sent with a 503 is reported as
                              // the 503, not as malformed XML.
                              malformed = e.what();
                            }
                          },
                          {"Accept: application/xml"});
  if (!answer) {
    GW_TRACE(5, call << ": " << describe(answer.error()));
    return transportFault(call, answer.error());
  }
  GW_TRACE(8, call << ": HTTP " << answer->status << ", " << answer->bodyBytes << " bytes");
  // Integer division keeps 200 to 299; a 302 gives 3 and is a fault like any other status.
  if (answer->status / 100 != 2) return statusFault(call, answer.value());
  if (malformed) return Fault{Fault::Kind::failed, call, "malformed answer: " + *malformed};
  return std::nullopt;
}

Outcome RestBackend::login(std::string const& username, std::string const& password) {
  // Noted before the request goes out, so the warning appears even if the login then fails.
  if (tlsUnverified_) tlsUnverifiedNoted("vShield Manager", url_);
  http_.basicAuthIs(username, password);
  return get("Login", kHeartbeatPath);
}

Outcome RestBackend::heartbeat() { return get(kHeartbeatPath, kHeartbeatPath); }

Outcome RestBackend::read(VsDataType what, std::string const& resourcePath, Data::VsConfiguration& into) {
  // Each list is kept aside until its answer has been read whole: a failed read changes nothing.
  auto const list = [&](auto& member, auto readList, std::size_t most) -> Outcome {
    // The member is an optional list; this is the type of the list inside.
    std::decay_t<decltype(*member)> records;
    if (auto f = get(resourcePath, resourcePath, [&](VimXmlReader& r) { records = readList(r, most); })) return f;
    // A list read as empty is still set, which tells it apart from one that was not read.
    member = std::move(records);
    return std::nullopt;
  };
  switch (what) {
    case VsDataType::cluster:
      return list(into.clusters, readClusters, kMostClusters);
    case VsDataType::multicastAddressRange:
      return list(into.multicastAddrRanges, readMulticastRanges, kMostRanges);
    case VsDataType::networkScope:
      return list(into.networkScopes, readScopes, kMostScopes);
    case VsDataType::vniRange:
      return list(into.vniRanges, readSegmentRanges, kMostRanges);
    case VsDataType::vxlanSegment:
      return readWires(resourcePath, into);
    case VsDataType::heartBeat:
    case VsDataType::synchronize:
      break;
  }
  return Fault{Fault::Kind::failed, resourcePath, "not a configuration read"};
}

// Each page is asked from the first wire not read yet; the read ends at the total, and fails (the model
// keeping what it had) as soon as the manager pages amiss: a total beyond the bound, a page that starts
// elsewhere, brings nothing or brings a wire again, or pages that take longer than the read may.
Outcome RestBackend::readWires(std::string const& resourcePath, Data::VsConfiguration& into) {
  // A steady clock, so that setting the system's time neither shortens nor stretches the read.
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(paging_.readSeconds);
  auto const refused = [&](std::string const& why) { return Fault{Fault::Kind::failed, resourcePath, why}; };
  std::vector<Data::VxlanSegment> wires;
  std::unordered_set<std::string> seen;
  for (;;) {
    // Counts what arrived, not what was asked for: if 1024 are asked for and 1000 come, the next
    // page starts at 1000 and no wire is skipped.
    std::size_t const start = wires.size();
    std::string const page =
        resourcePath + "?pagesize=" + std::to_string(kWirePageSize) + "&startindex=" + std::to_string(start);
    WirePage got;
    // The decoder appends to `wires` across pages. Faults carry the plain resource path as the
    // call, without the page's query.
    if (auto f = get(resourcePath, page, [&](VimXmlReader& r) { got = readWirePage(r, wires, paging_.mostWires); }))
      return f;
    std::string const from = " (page from " + std::to_string(start) + ")";
    if (got.totalCount > paging_.mostWires)
      return refused("a total of " + std::to_string(got.totalCount) + " virtual wires, more than " +
                     std::to_string(paging_.mostWires));
    // A page that does not say where it starts passes here; a repeated one is still caught by its
    // keys below.
    if (got.startIndex && *got.startIndex != start)
      return refused("a page that starts at " + std::to_string(*got.startIndex) + from);
    for (std::size_t i = start; i < wires.size(); ++i)
      if (!seen.insert(wires[i].key).second) return refused("virtual wire " + wires[i].key + " again" + from);
    // Comes before the test for an empty page, so that a manager with no wires at all, total 0,
    // ends the read well.
    if (wires.size() >= got.totalCount) break;
    // Without this the next round would ask for the same start again, as nothing was added.
    if (got.wires == 0)
      return refused("malformed answer: no virtual wire from " + std::to_string(start) + " of " +
                     std::to_string(got.totalCount));
    // Looked at between pages and after the end test: a page under way is not cut short by it, and
    // a read that completes late is still accepted.
    if (std::chrono::steady_clock::now() > deadline)
      return refused(std::to_string(wires.size()) + " of " + std::to_string(got.totalCount) + " virtual wires in " +
                     seconds(paging_.readSeconds) + " s");
  }
  GW_TRACE(6, resourcePath << ": " << wires.size() << " virtual wires");
  // The first write to the configuration: a return above leaves it untouched.
  into.vxlanSegments = std::move(wires);
  return std::nullopt;
}

}  // namespace VmwareVI::Rest
