#pragma once

#include <functional>
#include <string>

#include "platform/vmwarevi/Backend.h"
#include "platform/vmwarevi/rest/VsAnswers.h"
#include "platform/vmwarevi/wire/VimHttp.h"
#include "platform/vmwarevi/wire/VimXmlReader.h"

// A real vShield Manager (5.x) through its REST API: the URL "https://HOST[:PORT]", each resource's path
// appended. Every request is a GET with HTTP Basic authentication and "Accept: application/xml", over
// https only; a redirect is not followed.
namespace VmwareVI::Rest {

// Registers the "https" scheme for vShield URLs. Call once at start; calling again is harmless.
void registerVsBackends();

// How the virtual wires may be paged. Every page must start where it was asked to and bring wires not read
// yet, the total must stay within the bound, and the whole read must end within the time given (the ten
// pages of a manager's 10,000 wires take seconds).
struct WirePaging {
  std::size_t mostWires = kMostWires;
  double readSeconds = 120.0;
};

// Faults: 401 and 403 are notAuthenticated; no connection, a TLS failure or a time-out is unreachable;
// another status than 2xx, an answer that is not of the expected shape, a list longer than its bound
// (VsAnswers.h) or virtual wires paged amiss is failed.
class RestBackend : public VsBackend {
 public:
  // Virtual wires are asked for this many at a time; the manager may send fewer.
  static constexpr int kWirePageSize = 1024;
  // A page of wires is about 1 MiB; nothing the manager sends comes near this.
  static constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;
  static constexpr char kHeartbeatPath[] = "/api/2.0/global/heartbeat";

  // The transport's settings: `http` with the TLS settings applied.
  RestBackend(std::string url, TlsSettings const& tls, VimHttpConfig http = defaultHttp(), WirePaging paging = {});
  static VimHttpConfig defaultHttp();

  // Logging in is a heartbeat with the credentials, which every later request carries.
  Outcome login(std::string const& username, std::string const& password) override;
  Outcome heartbeat() override;
  Outcome read(VsDataType what, std::string const& resourcePath, Data::VsConfiguration& into) override;

 private:
  // GETs the resource; a 2xx answer's body goes through `decode` as it arrives.
  Outcome get(std::string const& call, std::string const& resource,
              std::function<void(VimXmlReader&)> const& decode = nullptr);
  Outcome readWires(std::string const& resourcePath, Data::VsConfiguration& into);

  std::string url_;
  bool tlsUnverified_;
  VimHttp http_;
  WirePaging paging_;
};

}  // namespace VmwareVI::Rest
