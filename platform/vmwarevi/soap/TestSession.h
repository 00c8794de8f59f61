#pragma once

#include <string>
#include <vector>

#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestCatalogue.h"
#include "platform/vmwarevi/sim/TestSupport.h"
#include "platform/vmwarevi/soap/SoapBackend.h"

// Tests only: the library's vCenter state machine on the SOAP backend, with deterministic threads, so
// that each request runs to its end (results applied) before run() returns.
namespace VmwareVI::Soap::SoapTest {

struct TestSession {
  Sim::TestWorld world{true};
  Sim::TestCatalogue catalogue;
  Orb::LogRecorder log;
  VI::Ptr vi{new VI("vi")};
  SessionStatus::Ptr session = sessionStatusFactory("UpdateSessionStatus");
  SoapStatus::Ptr soap = soapStatusFactory("UpdateSoapStatus");
  ViConfig::Ptr config{new ViConfig("viConfig")};
  Orb::Ptr<Sim::SessionLog> states{new Sim::SessionLog(session)};
  VmwareVISm::Ptr sm;
  SoapThread::Ptr thread;

  // `http` holds the transport settings of plain-HTTP URLs (test servers); "https" is the real backend's.
  explicit TestSession(VimHttpConfig http = {}) {
    registerBackends();
    backendFactoryIs("http", [http](std::string const& url, TlsSettings const&) -> Result<std::unique_ptr<Backend>> {
      VimClientConfig c;
      c.url = url;
      c.http = http;
      return std::unique_ptr<Backend>(new SoapBackend(std::move(c)));
    });
  }

  void configIs(std::string const& url, std::string const& user, std::string const& password,
                TlsSettings const& tls = {}) {
    config->urlIs(url);
    config->usernameIs(user);
    config->passwordIs(password);
    config->caFileIs(tls.caFile);
    config->insecureSkipVerifyIs(tls.skipVerification);
    sm = vmwareVISmFactory(soap, session, "UpdateThread", config, vi, true);
    thread = soapThreadFactory(sm);
  }

  // Runs the request; true when the thread took it up.
  bool run(Orb::Ptr<WebServiceRequest const> const& request) {
    thread->addWebServiceRequest(request);
    return thread->runNextRequest();
  }
  bool connect() { return run(connectRequestFactory("ConnectRequest")); }
  bool check() {
    auto const r = checkForUpdatesRequestFactory("CheckForUpdatesRequest");
    r->blockIs(true);
    return run(r);
  }
  bool checkConnection() { return run(connectionStatusRequestFactory("ConnectionStatusRequest")); }
  bool queryNeighbours(std::string const& bridgeMac) {
    auto const r = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
    r->queryAllHostsIs(true);
    r->bridgeMacAddrIs(bridgeMac);
    return run(r);
  }

  // "NAME: text" of every message raised since the last call.
  std::vector<std::string> newEvents() {
    std::vector<std::string> out;
    auto const& records = log.records();
    for (; seenEvents < records.size(); ++seenEvents)
      out.push_back(records[seenEvents].name.stringValue() + ": " + records[seenEvents].text.stringValue());
    return out;
  }
  std::size_t seenEvents = 0;
};

}  // namespace VmwareVI::Soap::SoapTest
