// The vCenter state machine on the SOAP backend against a test server with canned answers: what goes
// wrong with an answer ends in a session state and an event-log message, never in a crash.
#include <gtest/gtest.h>

#include "platform/vmwarevi/soap/TestHttpServer.h"
#include "platform/vmwarevi/soap/TestSession.h"

namespace VmwareVI::Soap {
namespace {

using SoapTest::TestHttpServer;
using Reply = TestHttpServer::Reply;

std::string envelope(std::string const& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
         "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>" +
         body + "</soapenv:Body></soapenv:Envelope>";
}

Reply soapReply(std::string const& body) { return TestHttpServer::answer(200, "text/xml", envelope(body)); }

std::string response(std::string const& method, std::string const& value) {
  return "<" + method + "Response xmlns=\"urn:vim25\">" + value + "</" + method + "Response>";
}

Reply fault(int status, std::string const& type) {
  return TestHttpServer::answer(status, "text/xml",
                                envelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>" + type +
                                         " happened</faultstring><detail><" + type +
                                         "Fault xmlns=\"urn:vim25\" xsi:type=\"" + type +
                                         "\"/></detail></soapenv:Fault>"));
}

std::string const kVm =
    "<objectSet><kind>enter</kind><obj type=\"VirtualMachine\">vm-7</obj>"
    "<changeSet><name>name</name><op>assign</op><val xsi:type=\"xsd:string\">web-7</val></changeSet>"
    "<changeSet><name>runtime.powerState</name><op>assign</op><val>poweredOn</val></changeSet></objectSet>";

std::string updates(std::string const& objects) {
  return response("WaitForUpdatesEx", "<returnval><version>1</version><filterSet><filter "
                                       "type=\"PropertyFilter\">f1</filter>" +
                                           objects + "</filterSet></returnval>");
}

// What the server answers up to the retrieval: the versions file, the service content, the login, the
// view and the filter.
std::vector<Reply> loggedIn() {
  return {
      TestHttpServer::answer(404, "text/plain", "not found"),
      soapReply(response("RetrieveServiceContent",
                         "<returnval><rootFolder type=\"Folder\">group-d1</rootFolder>"
                         "<propertyCollector type=\"PropertyCollector\">propertyCollector</propertyCollector>"
                         "<viewManager type=\"ViewManager\">ViewManager</viewManager>"
                         "<sessionManager type=\"SessionManager\">SessionManager</sessionManager></returnval>")),
      soapReply(response("Login", "<returnval><key>k</key><userName>u</userName></returnval>")),
      soapReply(response("CreateContainerView", "<returnval type=\"ContainerView\">session[1]view</returnval>")),
      soapReply(response("CreateFilter", "<returnval type=\"PropertyFilter\">session[1]f1</returnval>")),
  };
}

VimHttpConfig quickHttp() {
  VimHttpConfig http;
  http.connectTimeoutSeconds = 2;
  http.receiveTimeoutSeconds = 2;
  http.maxAnswerBytes = 64 * 1024;
  return http;
}

TEST(SoapSessionTest, ABrokenRetrievalIsAnErrorStateAndAMessage) {
  std::string const good = envelope(updates(kVm));
  struct Case {
    std::string name;
    Reply answer;
    int state;          // after the failed check
    std::string fault;  // the start of the status's last fault
  };
  Case const cases[] = {
      {"malformed XML",
       TestHttpServer::answer(200, "text/xml", envelope(updates("<objectSet><kind>enter</obj></objectSet>"))),
       kSessionConnected, "WaitForUpdatesEx: bad answer"},
      {"XML cut short", TestHttpServer::answer(200, "text/xml", good.substr(0, good.size() / 2)), kSessionConnected,
       "WaitForUpdatesEx: bad answer"},
      {"transfer cut short", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + good, false, true},
       kSessionDown, "WaitForUpdatesEx: transfer failed"},
      {"SOAP fault", fault(500, "SystemError"), kSessionConnected, "WaitForUpdatesEx: fault SystemError"},
      {"session gone", fault(500, "NotAuthenticated"), kSessionUp, "WaitForUpdatesEx: fault NotAuthenticated"},
      {"HTML error page",
       TestHttpServer::answer(503, "text/html", "<html><body><h1>503 Service Unavailable</h1></body></html>"),
       kSessionDown, "WaitForUpdatesEx: HTTP error 503"},
      {"oversized answer",
       TestHttpServer::answer(200, "text/xml", envelope(updates(std::string(200 * 1024, ' ') + kVm))),
       kSessionConnected, "WaitForUpdatesEx: answer too large"},
  };
  for (auto const& c : cases) {
    std::vector<Reply> replies = loggedIn();
    replies.push_back(c.answer);
    TestHttpServer server(replies);
    SoapTest::TestSession s(quickHttp());
    s.configIs(server.url(), "u", "p");
    ASSERT_TRUE(s.connect());
    EXPECT_EQ(s.session->sessionState(), kSessionConnected) << c.name;
    ASSERT_TRUE(s.check());
    EXPECT_EQ(s.session->sessionState(), c.state) << c.name;
    EXPECT_EQ(s.soap->lastFault().stringValue().rfind(c.fault, 0), 0u) << c.name << ": " << s.soap->lastFault();
    EXPECT_FALSE(s.vi->initialSync()) << c.name;
    EXPECT_EQ(s.vi->vms(), 0u) << c.name;
    EXPECT_EQ(s.newEvents(), (std::vector<std::string>{
                                 "VMWAREVI_VCENTER_CONNECTED: GuestWatch agent successfully connected to vCenter " +
                                     server.url() + ".",
                                 "VMWAREVI_RPC_FAULT: The RPC WaitForUpdatesEx failed."}))
        << c.name;
  }
}

TEST(SoapSessionTest, AfterAFailedRetrievalTheNextCheckRetrievesEverythingWithANewFilter) {
  std::vector<Reply> replies = loggedIn();
  replies.push_back(TestHttpServer::answer(200, "text/xml", "<soapenv:Envelope"));
  replies.push_back(soapReply(response("DestroyPropertyFilter", "")));
  replies.push_back(soapReply(response("CreateFilter", "<returnval type=\"PropertyFilter\">session[1]f2</returnval>")));
  replies.push_back(soapReply(updates(kVm)));
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  ASSERT_TRUE(s.check());
  EXPECT_FALSE(s.vi->initialSync());
  ASSERT_TRUE(s.check());
  EXPECT_TRUE(s.vi->initialSync());
  ASSERT_TRUE(s.vi->vm("vm-7"));
  EXPECT_EQ(s.vi->vm("vm-7")->vmName(), "web-7");
  EXPECT_TRUE(s.vi->vm("vm-7")->powerState());
  auto const requests = server.requests();
  ASSERT_EQ(requests.size(), replies.size());
  EXPECT_NE(requests[6].find("<DestroyPropertyFilter"), std::string::npos) << requests[6];
  EXPECT_NE(requests[6].find("session[1]f1"), std::string::npos) << requests[6];
  EXPECT_NE(requests[8].find("<version></version>"), std::string::npos) << requests[8];
}

TEST(SoapSessionTest, ARefusedLoginLeavesTheSessionUnconnected) {
  std::vector<Reply> replies = loggedIn();
  replies[2] = fault(500, "InvalidLogin");
  replies.resize(3);
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  EXPECT_EQ(s.states->states, (std::vector<int>{1}));
  EXPECT_EQ(s.newEvents(),
            (std::vector<std::string>{"VMWAREVI_LOGIN_ERROR: Login to vCenter failed. fault InvalidLogin: InvalidLogin "
                                      "happened"}));
  // Without a session nothing is asked of the server.
  EXPECT_TRUE(s.check());
  EXPECT_FALSE(s.vi->initialSync());
  EXPECT_EQ(server.requests().size(), 3u);
}

// A worker that must stop does not stay in a long wait on the server.
TEST(SoapSessionTest, AWaitEndsSoonOnceTheWorkerMustStop) {
  std::vector<Reply> replies = loggedIn();
  replies.push_back(soapReply(updates(kVm)));
  replies.push_back(Reply{"", true, false});  // the next wait is never answered
  TestHttpServer server(replies);
  VimClientConfig config;
  config.url = server.url();
  config.http = quickHttp();
  SoapBackend backend(config);
  ASSERT_FALSE(backend.connect());
  ASSERT_FALSE(backend.login("u", "p"));
  ASSERT_TRUE(backend.retrieveInventory().ok());
  struct Stopping : Pause {
    bool sleepUntil(double) override { return false; }
  } stopping;
  auto const start = std::chrono::steady_clock::now();
  auto const waited = backend.waitForUpdates(50.0, stopping);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.fault().kind, Fault::Kind::unreachable);
  EXPECT_EQ(waited.fault().text, "cancelled: cancelled");
  EXPECT_NE(server.requests().back().find("<maxWaitSeconds>50</maxWaitSeconds>"), std::string::npos);
}

}  // namespace
}  // namespace VmwareVI::Soap
