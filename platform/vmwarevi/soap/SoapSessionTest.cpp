// The vCenter state machine on the SOAP backend against a test server with canned answers: what goes
// wrong with an answer ends in a session state and an event-log message, never in a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/soap/TestHttpServer.h"
#include "platform/vmwarevi/soap/TestSession.h"

namespace VmwareVI::Soap {
namespace {

using SoapTest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using SoapTest::soapEnvelope;
using SoapTest::soapReply;

// Drives the vCenter session and its SOAP backend through connect, login, retrieval, update waits
// and logout against a local HTTP server that plays back a list of replies. The helpers build the
// answer texts, from one method's response up to a whole login sequence, and a test swaps, drops
// or appends replies to stage its trouble. Replies meet requests by position, so the order of the
// list is the order in which the client has to ask. The tests then read session states, logged
// events, the inventory and the recorded requests; as many requests as replies means nothing was
// asked twice or left out.
std::string response(std::string const& method, std::string const& value) {
  return "<" + method + "Response xmlns=\"urn:vim25\">" + value + "</" + method + "Response>";
}

// The type goes into the message, the name of the detail element and its xsi:type. fault(500,
// "InvalidLogin") therefore carries the text "InvalidLogin happened", and the event expected for a
// refused login holds both the type and that text.
Reply fault(int status, std::string const& type) {
  return TestHttpServer::answer(
      status, "text/xml",
      soapEnvelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>" + type +
                   " happened</faultstring><detail><" + type + "Fault xmlns=\"urn:vim25\" xsi:type=\"" + type +
                   "\"/></detail></soapenv:Fault>"));
}

// One VM entering the inventory with two properties. The val of the power state has no xsi:type
// while the one of the name does, so tests that expect powerState() to be true also show that the
// value is understood without the attribute.
std::string const kVm =
    "<objectSet><kind>enter</kind><obj type=\"VirtualMachine\">vm-7</obj>"
    "<changeSet><name>name</name><op>assign</op><val xsi:type=\"xsd:string\">web-7</val></changeSet>"
    "<changeSet><name>runtime.powerState</name><op>assign</op><val>poweredOn</val></changeSet></objectSet>";

// `objects` is pasted in unescaped, so a test can put broken markup there. An empty string makes
// an answer without changes that still brings a version, from which the next wait is asked.
std::string updates(std::string const& objects, std::string const& version = "1") {
  return response("WaitForUpdatesEx", "<returnval><version>" + version +
                                          "</version><filterSet><filter "
                                          "type=\"PropertyFilter\">f1</filter>" +
                                          objects + "</filterSet></returnval>");
}

// Gives an empty string when `times` is zero or less.
std::string repeated(std::string const& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The service content less the references named in `missing` (by default a server without events).
Reply serviceContent(std::vector<std::string> const& missing = {"eventManager"}) {
  // Each reference's name beside its element. `missing` is compared with the name only, so a
  // misspelt entry there removes nothing and the content stays complete.
  std::pair<std::string, std::string> const refs[] = {
      {"eventManager", "<eventManager type=\"EventManager\">EventManager</eventManager>"},
      {"rootFolder", "<rootFolder type=\"Folder\">group-d1</rootFolder>"},
      {"propertyCollector",
       "<propertyCollector type=\"PropertyCollector\">"
       "propertyCollector</propertyCollector>"},
      {"viewManager", "<viewManager type=\"ViewManager\">ViewManager</viewManager>"},
      {"sessionManager",
       "<sessionManager type=\"SessionManager\">SessionManager"
       "</sessionManager>"}};
  std::string content;
  for (auto const& [name, element] : refs)
    if (std::ranges::find(missing, name) == missing.end()) content += element;
  return soapReply(response("RetrieveServiceContent", "<returnval>" + content + "</returnval>"));
}

// What the server answers up to the retrieval: the versions file, the service content, the login, the
// view and the filter.
std::vector<Reply> loggedIn() {
  // The place of an answer here is the index of its request in server.requests(): 0 versions file,
  // 1 service content, 2 login, 3 view, 4 filter. The retrieval is then request 5 and whatever
  // follows it starts at 6, which the indices in the tests rely on; an entry added or removed here
  // shifts them. The 404 for the versions file does not stop a connect.
  return {
      TestHttpServer::answer(404, "text/plain", "not found"),
      serviceContent(),
      soapReply(response("Login", "<returnval><key>k</key><userName>u</userName></returnval>")),
      soapReply(response("CreateContainerView", "<returnval type=\"ContainerView\">session[1]view</returnval>")),
      soapReply(response("CreateFilter", "<returnval type=\"PropertyFilter\">session[1]f1</returnval>")),
  };
}

// Limits low enough for a test to run into them: a stalled server is noticed after about two
// seconds, and the time-out text expected below names the same 2 s.
VimHttpConfig quickHttp() {
  VimHttpConfig http;
  http.connectTimeoutSeconds = 2;
  http.receiveTimeoutSeconds = 2;
  // 65536 bytes. The answer padded with 200 KiB of spaces goes over it, while the fault text of
  // 50000 characters fits and is read as a fault.
  http.maxAnswerBytes = 64 * 1024;
  return http;
}

// The login goes well in each case and the sixth answer, the retrieval's, is the one spoilt. An
// answer that arrived but cannot be used, or an ordinary fault, leaves the session connected; a
// broken or too slow transfer and an HTTP error without SOAP take it down; NotAuthenticated puts
// it back to kSessionUp, as the server is there but the login is gone.
TEST(SoapSessionTest, ABrokenRetrievalIsAnErrorStateAndAMessage) {
  std::string const good = soapEnvelope(updates(kVm));
  struct Case {
    std::string name;
    Reply answer;
    int state;          // after the connect, whose retrieval failed
    std::string fault;  // the start of the status's last fault
  };
  // The limits are missed by a wide margin: 100 nested elements against a depth of 64, and 200 *
  // 1024 = 204800 spaces against 65536 bytes. The cut transfer announces 100000 bytes and sends
  // just the short envelope. In the depth case the complete VM stands before the nesting, so the
  // error comes after an object that could be read.
  Case const cases[] = {
      {"malformed XML",
       TestHttpServer::answer(200, "text/xml", soapEnvelope(updates("<objectSet><kind>enter</obj></objectSet>"))),
       kSessionConnected, "WaitForUpdatesEx: bad answer"},
      {"XML cut short", TestHttpServer::answer(200, "text/xml", good.substr(0, good.size() / 2)), kSessionConnected,
       "WaitForUpdatesEx: bad answer"},
      {"transfer cut short", Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + good, false, true},
       kSessionDown, "WaitForUpdatesEx: transfer failed"},
      {"answer dripping past the call's time",
       TestHttpServer::dripped(soapReply(updates(kVm)), std::chrono::milliseconds(20)), kSessionDown,
       "WaitForUpdatesEx: time-out: less than 2048 bytes in 2 s"},
      {"SOAP fault", fault(500, "SystemError"), kSessionConnected, "WaitForUpdatesEx: fault SystemError"},
      {"session gone", fault(500, "NotAuthenticated"), kSessionUp, "WaitForUpdatesEx: fault NotAuthenticated"},
      {"HTML error page",
       TestHttpServer::answer(503, "text/html", "<html><body><h1>503 Service Unavailable</h1></body></html>"),
       kSessionDown, "WaitForUpdatesEx: HTTP error 503"},
      {"nested too deep",
       TestHttpServer::answer(200, "text/xml",
                              soapEnvelope(updates(kVm + repeated("<x>", 100) + repeated("</x>", 100)))),
       kSessionConnected, "WaitForUpdatesEx: bad answer: elements nested deeper than 64"},
      {"oversized answer",
       TestHttpServer::answer(200, "text/xml", soapEnvelope(updates(std::string(200 * 1024, ' ') + kVm))),
       kSessionConnected, "WaitForUpdatesEx: answer too large"},
  };
  for (auto const& c : cases) {
    // A new list, server and session for each case, so that no state, fault or event of one case
    // is seen by the next.
    std::vector<Reply> replies = loggedIn();
    replies.push_back(c.answer);
    TestHttpServer server(replies);
    SoapTest::TestSession s(quickHttp());
    s.configIs(server.url(), "u", "p");
    // True even though the retrieval fails: the result of connect() does not tell how the
    // connection went. The state, the last fault and the events do.
    ASSERT_TRUE(s.connect());
    EXPECT_EQ(s.session->sessionState(), c.state) << c.name;
    // rfind with position 0 matches at the start of the string or not at all, so this compares a
    // prefix; details after it may differ.
    EXPECT_EQ(s.soap->lastFault().stringValue().rfind(c.fault, 0), 0u) << c.name << ": " << s.soap->lastFault();
    EXPECT_FALSE(s.vi->initialSync()) << c.name;
    // An answer counts as a whole or not at all: a VM read before the error must not stay in the
    // inventory, and the first synchronization is not reported as done.
    EXPECT_EQ(s.vi->vms(), 0u) << c.name;
    auto const events = s.newEvents();
    // The login succeeded before the retrieval failed, so the connected message comes first and
    // the fault second, also in the cases that end with the session down.
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_EQ(events[0],
              "VMWAREVI_VCENTER_CONNECTED: GuestWatch agent successfully connected to vCenter " + server.url() + ".")
        << c.name;
    // The status puts the method's name before the reason while the event has it in its own
    // sentence. Cutting the 18 characters of the prefix leaves the reason, which has to be the
    // same in both places.
    std::string const reason = s.soap->lastFault().stringValue().substr(std::string_view("WaitForUpdatesEx: ").size());
    EXPECT_EQ(events[1], "VMWAREVI_RPC_FAULT: The RPC WaitForUpdatesEx (" + reason + ") failed.") << c.name;
  }
}

// A fault's text goes into the log and the status capped, and cannot forge log lines.
TEST(SoapSessionTest, AServersFaultTextIsCappedAndKeptOnOneLine) {
  // A line break followed by something that looks like a log message of its own, then enough text
  // to go far beyond the cap on fault texts.
  std::string const text = "bad\n%VMWAREVI-3-LOGIN_ERROR: forged" + std::string(50 * 1000, 'x');
  std::vector<Reply> replies = loggedIn();
  replies.push_back(TestHttpServer::answer(
      500, "text/xml",
      soapEnvelope("<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>" + text +
                   "</faultstring><detail><SystemErrorFault xmlns=\"urn:vim25\" xsi:type=\"SystemError\"/></detail>"
                   "</soapenv:Fault>")));
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  // The line break of the server's text has become a space, so the imitated message stays in the
  // middle of the line that reports the fault.
  std::string const reason = "fault SystemError: bad %VMWAREVI-3-LOGIN_ERROR: forged";
  std::string const lastFault = s.soap->lastFault().stringValue();
  EXPECT_EQ(lastFault.rfind("WaitForUpdatesEx: " + reason + "xxx", 0), 0u) << lastFault;
  // Twice the cap leaves room for the method and the fault's type around the capped text, and is
  // still far below the 50000 characters sent.
  EXPECT_LE(lastFault.size(), 2 * kMaxFaultText);
  auto const events = s.newEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].rfind("VMWAREVI_RPC_FAULT: The RPC WaitForUpdatesEx (" + reason + "xxx", 0), 0u) << events[1];
  // The last 12 characters are the three dots that mark the cut and the end of the event's own
  // sentence: the text is shortened inside the message, and the message itself stays whole.
  EXPECT_EQ(events[1].substr(events[1].size() - 12), "...) failed.");
  EXPECT_LE(events[1].size(), 2 * kMaxFaultText);
}

// A retrieval that fails leaves the filter on the server in an unknown position. The next check
// therefore destroys it, makes another and reads from the beginning, without a new login.
TEST(SoapSessionTest, AfterAFailedRetrievalTheNextCheckRetrievesEverythingWithANewFilter) {
  std::vector<Reply> replies = loggedIn();
  // An envelope that ends inside its first tag: a bad answer, after which the session still stands
  // and can be used for the repair.
  replies.push_back(TestHttpServer::answer(200, "text/xml", "<soapenv:Envelope"));
  replies.push_back(soapReply(response("DestroyPropertyFilter", "")));
  replies.push_back(soapReply(response("CreateFilter", "<returnval type=\"PropertyFilter\">session[1]f2</returnval>")));
  replies.push_back(soapReply(updates(kVm)));
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  EXPECT_FALSE(s.vi->initialSync());
  ASSERT_TRUE(s.check());
  EXPECT_TRUE(s.vi->initialSync());
  ASSERT_TRUE(s.vi->vm("vm-7"));
  EXPECT_EQ(s.vi->vm("vm-7")->vmName(), "web-7");
  EXPECT_TRUE(s.vi->vm("vm-7")->powerState());
  auto const requests = server.requests();
  // Must stay an ASSERT: the indices below would run past the end of the list if a request had not
  // been made.
  ASSERT_EQ(requests.size(), replies.size());
  // Requests 0 to 5 are the login sequence and the failed retrieval. Number 6 destroys the old
  // filter f1, 7 creates f2 and 8 retrieves.
  EXPECT_NE(requests[6].find("<DestroyPropertyFilter"), std::string::npos) << requests[6];
  EXPECT_NE(requests[6].find("session[1]f1"), std::string::npos) << requests[6];
  // An empty version asks for the full state. With a version from before the failure the server
  // would send only later changes, and the VM would be missing.
  EXPECT_NE(requests[8].find("<version></version>"), std::string::npos) << requests[8];
}

TEST(SoapSessionTest, ARefusedLoginLeavesTheSessionUnconnected) {
  std::vector<Reply> replies = loggedIn();
  replies[2] = fault(500, "InvalidLogin");
  // Only the versions file, the service content and the refused login are left; after the refusal
  // the client asks for neither a view nor a filter.
  replies.resize(3);
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  // The session gets as far as state 1 and does not go on to 2, which a connect that succeeds
  // reaches next.
  EXPECT_EQ(s.states->states, (std::vector<int>{1}));
  EXPECT_EQ(s.newEvents(),
            (std::vector<std::string>{"VMWAREVI_LOGIN_ERROR: Login to vCenter failed. login refused for user u at " +
                                      server.url() +
                                      ": check username and password (see docs/real-vcenter.md): fault InvalidLogin: "
                                      "InvalidLogin happened"}));
  // Without a session nothing is asked of the server.
  EXPECT_TRUE(s.check());
  EXPECT_FALSE(s.vi->initialSync());
  // Still the three requests of the connect: the check returned true without sending anything.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(SoapSessionTest, AServiceContentWithoutAReferenceTheClientNeedsIsRefused) {
  for (std::string const missing : {"sessionManager", "propertyCollector", "rootFolder", "viewManager"}) {
    std::vector<Reply> replies = loggedIn();
    // The event manager is left out as in the default content, so the reference under test is the
    // only difference from a content that works.
    replies[1] = serviceContent({missing, "eventManager"});
    TestHttpServer server(replies);
    SoapTest::TestSession s(quickHttp());
    s.configIs(server.url(), "u", "p");
    ASSERT_TRUE(s.connect());
    EXPECT_EQ(s.session->sessionState(), kSessionDown) << missing;
    EXPECT_EQ(s.newEvents(),
              (std::vector<std::string>{"VMWAREVI_CONNECT_FAILED: Failed to connect to vCenter. " + server.url() +
                                        ": bad answer: service content without " + missing}));
    // The versions file and the service content. The content is examined before the login, so a
    // server that cannot be used is not sent the credentials.
    EXPECT_EQ(server.requests().size(), 2u) << missing;  // no login
  }
}

// A session that still stands is logged out when its connection ends, and that does not hold up the end.
TEST(SoapSessionTest, ASessionThatStandsIsLoggedOutWhenItsConnectionEnds) {
  // Reply for the logout in the cases where the server answers it.
  Reply const loggedOut = soapReply(response("Logout", ""));
  struct Case {
    std::string name;
    Reply login;
    std::vector<Reply> after;  // the answers after the login's
    bool check;                // whether the session is checked before the end
    bool logout;
  };
  Case const cases[] = {
      {"logged in", loggedIn()[2], {loggedOut}, false, true},
      {"checked",
       loggedIn()[2],
       {soapReply(response("CurrentTime", "<returnval>now</returnval>")), loggedOut},
       true,
       true},
      {"server silent at logout", loggedIn()[2], {Reply{"", true, false}}, false, true},
      {"check timed out", loggedIn()[2], {Reply{"", true, false}, loggedOut}, true, true},
      {"refused login", fault(500, "InvalidLogin"), {}, false, false},
      {"session gone", loggedIn()[2], {fault(500, "NotAuthenticated")}, true, false},
      {"connection lost",
       loggedIn()[2],
       {Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<", false, true}},
       true,
       false},
  };
  for (auto const& c : cases) {
    // No answers for a view or a filter: the backend asks for those when it retrieves the
    // inventory, which does not happen here.
    std::vector<Reply> replies{loggedIn()[0], loggedIn()[1], c.login};
    replies.insert(replies.end(), c.after.begin(), c.after.end());
    TestHttpServer server(replies);
    VimClientConfig config;
    config.url = server.url();
    config.http = quickHttp();
    auto backend = std::make_unique<SoapBackend>(config);
    // connect() gives back a fault when something went wrong, so a false value means success.
    ASSERT_FALSE(backend->connect()) << c.name;
    // The result is left unchecked because the refused login is one of the cases.
    backend->login("u", "p");
    if (c.check) backend->checkSession();
    auto const start = std::chrono::steady_clock::now();
    // Destroying the backend is what sends the logout. A server that stays silent may hold this up
    // for kLogoutTime and no longer; the extra second in the limit below allows for a slow
    // machine.
    backend.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, SoapBackend::kLogoutTime + std::chrono::seconds(1)) << c.name;
    auto const requests = server.requests();
    // Counts by the whole opening of the request, so that the logout must also be addressed to the
    // session manager named in the service content.
    std::size_t const logouts = std::count_if(requests.begin(), requests.end(), [](std::string const& r) {
      return r.find("<Logout xmlns=\"urn:vim25\"><_this type=\"SessionManager\">SessionManager</_this>") !=
             std::string::npos;
    });
    EXPECT_EQ(logouts, c.logout ? 1u : 0u) << c.name;
    // In the silent case the logout was received although no answer came, so it counts among the
    // requests like the others.
    EXPECT_EQ(requests.size(), replies.size()) << c.name;
  }
}

// A new connection request ends the session it replaces before it logs in again.
TEST(SoapSessionTest, ASecondConnectLogsOutBeforeItLogsIn) {
  // Six answers make one full connection, numbers 0 to 5. The logout is number 6, and the second
  // connection starts at 7 with the versions file, which puts its login at 7 + 2 = 9.
  std::vector<Reply> login = loggedIn();
  login.push_back(soapReply(updates("")));  // the retrieval
  std::vector<Reply> replies = login;
  replies.push_back(soapReply(response("Logout", "")));
  replies.insert(replies.end(), login.begin(), login.end());
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  // The first session is still standing when this runs, which is why the server sees a logout in
  // between.
  ASSERT_TRUE(s.connect());
  EXPECT_EQ(s.session->sessionState(), kSessionConnected);
  auto const requests = server.requests();
  ASSERT_EQ(requests.size(), replies.size());
  EXPECT_NE(requests[6].find("<Logout"), std::string::npos) << requests[6];
  EXPECT_NE(requests[9].find("<Login"), std::string::npos) << requests[9];
}

// An update wait the server answers late loses neither the session nor a change: a server silent while it
// makes a large answer is waited for as long as the session answers on a second connection; one that
// answers too slowly is asked again, where the session stands, from the version applied, with the same
// filter. Neither needs a new login or retrieval.
TEST(SoapSessionTest, AWaitAnsweredLateKeepsTheSessionAndItsChanges) {
  Reply const now = soapReply(response("CurrentTime", "<returnval>now</returnval>"));
  struct Case {
    std::string name;
    std::vector<Reply> after;                                // the answers after the retrieval's (version 1)
    int checks;                                              // until the change is in
    std::vector<std::pair<std::size_t, char const*>> asked;  // requests and what each holds
    int connections;
  };
  // Request 6 is the wait. A delay of 3500 ms outlasts the receive limit of 2 s, so the client
  // asks for the time as request 7 and then still takes the answer to 6. The dripped answer is
  // given up instead: after the time check in 7, request 8 repeats the wait from version 1, the
  // version the retrieval brought, and the change arrives with the second check.
  Case const cases[] = {
      {"silent, the session answering",
       {TestHttpServer::delayed(soapReply(updates(kVm)), std::chrono::milliseconds(3500)), now},
       1,
       {{7, "<CurrentTime"}},
       2},
      {"too slow",
       {TestHttpServer::dripped(soapReply(updates(kVm)), std::chrono::milliseconds(20)), now, soapReply(updates(kVm))},
       2,
       {{6, "<version>1</version>"}, {7, "<CurrentTime"}, {8, "<version>1</version>"}},
       2},
  };
  for (auto const& c : cases) {
    std::vector<Reply> replies = loggedIn();
    // An empty retrieval, so that vm-7 can only come from an answer to a wait.
    replies.push_back(soapReply(updates("")));
    replies.insert(replies.end(), c.after.begin(), c.after.end());
    TestHttpServer server(replies);
    SoapTest::TestSession s(quickHttp());
    s.configIs(server.url(), "u", "p");
    ASSERT_TRUE(s.connect()) << c.name;
    for (int i = 0; i < c.checks; ++i) ASSERT_TRUE(s.check()) << c.name;
    ASSERT_TRUE(s.vi->vm("vm-7")) << c.name;
    EXPECT_EQ(s.vi->vm("vm-7")->vmName(), "web-7") << c.name;
    // States 1 and 2 come from the one connect. A further entry would mean that the session had
    // been dropped or built again on the way.
    EXPECT_EQ(s.states->states, (std::vector<int>{1, 2})) << c.name;
    // A late answer that is made up for is not counted as a fault.
    EXPECT_EQ(s.soap->faults(), 0u) << c.name;
    auto const requests = server.requests();
    ASSERT_EQ(requests.size(), replies.size()) << c.name;
    for (auto const& [index, text] : c.asked)
      EXPECT_NE(requests[index].find(text), std::string::npos) << c.name << ": " << requests[index];
    // The second connection carries the question whether the session still stands while the first
    // is busy or has been given up.
    EXPECT_EQ(server.connections(), c.connections) << c.name;
    EXPECT_EQ(s.newEvents().size(), 1u) << c.name;  // connected, nothing more
  }
}

// A server that answers changes under the version asked for (vcsim's "-") cannot be asked again from where
// a lost answer began: a wait it answers too slowly ends the session, which is logged out.
TEST(SoapSessionTest, AServerWithoutVersionsIsNotAskedAgainAfterATimeOut) {
  std::vector<Reply> replies = loggedIn();
  // The answers carry the same version before and after a change. Asking again from "-" could not
  // bring back what the lost answer held, so repeating the wait, right for a numbered version,
  // would lose changes without notice.
  replies.push_back(soapReply(updates("", "-")));
  replies.push_back(soapReply(updates(kVm, "-")));
  replies.push_back(TestHttpServer::dripped(soapReply(updates(kVm, "-")), std::chrono::milliseconds(20)));
  replies.push_back(soapReply(response("Logout", "")));
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  ASSERT_TRUE(s.check());
  ASSERT_TRUE(s.vi->vm("vm-7"));
  // This check meets the dripped answer. It returns true like the others; the end of the session
  // shows in the state.
  ASSERT_TRUE(s.check());
  EXPECT_EQ(s.session->sessionState(), kSessionDown);
  auto const requests = server.requests();
  ASSERT_EQ(requests.size(), replies.size());
  // Requests 0 to 5 connect and retrieve, 6 brings the VM, 7 is the wait given up, and 8 has to be
  // the logout rather than another wait.
  EXPECT_NE(requests[8].find("<Logout"), std::string::npos) << requests[8];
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
  // A Pause whose sleepUntil returns false tells the backend that its worker has to stop. Awake,
  // in the next test, returns true and lets the wait run on.
  struct Stopping : Pause {
    bool sleepUntil(double) override { return false; }
  } stopping;
  auto const start = std::chrono::steady_clock::now();
  auto const waited = backend.waitForUpdates(50.0, stopping);
  // Below the receive limit of 2 s and far below the 50 s asked for, so it is the Pause that ends
  // the wait and not a time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.fault().kind, Fault::Kind::unreachable);
  EXPECT_EQ(waited.fault().text, "cancelled: cancelled");
  // The wait had gone out with its full length; it was given up on the client's side while the
  // server still held it.
  EXPECT_NE(server.requests().back().find("<maxWaitSeconds>50</maxWaitSeconds>"), std::string::npos);
}

// The server waits in real time: with the loop's clock running ten times as fast (a test aid), the wait it
// is asked for is a tenth of the clock's.
TEST(SoapSessionTest, TheServerIsAskedToWaitInRealTime) {
  std::vector<Reply> replies = loggedIn();
  replies.push_back(soapReply(updates(kVm)));
  replies.push_back(soapReply(updates(kVm)));
  TestHttpServer server(replies);
  VimClientConfig config;
  config.url = server.url();
  config.http = quickHttp();
  SoapBackend backend(config);
  ASSERT_FALSE(backend.connect());
  ASSERT_FALSE(backend.login("u", "p"));
  ASSERT_TRUE(backend.retrieveInventory().ok());
  struct Awake : Pause {
    bool sleepUntil(double) override { return true; }
  } awake;
  // 50 s on a clock that runs ten times as fast are 50 / 10 = 5 s of real time, the number the
  // request must hold.
  Orb::activityManager()->timeScaleIs(10.0);
  auto const waited = backend.waitForUpdates(50.0, awake);
  // The activity manager is shared with the other tests, so the scale is put back right after the
  // wait and before the checks.
  Orb::activityManager()->resetForTest(false);
  EXPECT_TRUE(waited.ok());
  EXPECT_NE(server.requests().back().find("<maxWaitSeconds>5</maxWaitSeconds>"), std::string::npos)
      << server.requests().back();
}

}  // namespace
}  // namespace VmwareVI::Soap

namespace VmwareVI::Soap {
namespace {

// What a server with events answers up to the retrieval: loggedIn() with the event collector made
// after the login.
std::vector<Reply> loggedInWithEvents() {
  std::vector<Reply> replies = loggedIn();
  // An explicit empty list leaves nothing out. Calling serviceContent() without an argument would
  // use the default and drop the event manager.
  replies[1] = serviceContent({});
  // Position 3 is right after the login. The clock becomes request 3 and the collector 4, which
  // moves the view to 5, the filter to 6 and the retrieval to 7.
  replies.insert(replies.begin() + 3,
                 {soapReply(response("CurrentTime", "<returnval>2026-12-27T21:00:00.517Z</returnval>")),
                  soapReply(response("CreateCollectorForEvents",
                                     "<returnval type=\"EventHistoryCollector\">session[1]c1</returnval>"))});
  return replies;
}

// The collector's page of latest events in an answer.
std::string eventPage(std::string const& events) {
  // The object is the collector that loggedInWithEvents() hands out. The page is assigned as a
  // whole, so events already seen come again with each change.
  return "<objectSet><kind>modify</kind><obj type=\"EventHistoryCollector\">session[1]c1</obj><changeSet>"
         "<name>latestPage</name><op>assign</op><val xsi:type=\"ArrayOfEvent\">" +
         events + "</val></changeSet></objectSet>";
}

// An event of vm-7 as vCenter logs it, on `host` and, for a move under way or failed, to `destHost`.
std::string moveEvent(std::string const& type, int key, std::string const& host, std::string const& destHost = "") {
  auto const hostArgument = [](std::string const& element, std::string const& ref) {
    return "<" + element + "><name>" + ref + ".lab</name><host type=\"HostSystem\">" + ref + "</host></" + element +
           ">";
  };
  return "<Event xsi:type=\"" + type + "\"><key>" + std::to_string(key) + "</key><chainId>" + std::to_string(key) +
         "</chainId><createdTime>2026-12-27T21:01:00.1Z</createdTime><userName>VSPHERE.LOCAL\\Administrator"
         "</userName>" +
         hostArgument("host", host) +
         "<vm><name>web-7</name><vm type=\"VirtualMachine\">vm-7</vm></vm><fullFormattedMessage>moving web-7"
         "</fullFormattedMessage>" +
         (destHost.empty() ? "" : hostArgument("destHost", destHost)) + "</Event>";
}

// The events of vm-7's moves reach its entry, the new host and the failure before inVmotion clears.
TEST(SoapEventSessionTest, MovesFromTheEventCollectorReachTheVmInOrder) {
  std::string const start = moveEvent("VmBeingHotMigratedEvent", 10, "host-1", "host-2");
  std::string const landed = moveEvent("VmMigratedEvent", 11, "host-2");
  std::string const back = moveEvent("VmBeingMigratedEvent", 12, "host-2", "host-1");
  std::string const failed = moveEvent("VmFailedMigrateEvent", 13, "host-2", "host-1");
  struct Step {
    char const* what;
    std::string answer;
    std::vector<std::string> changes;  // the VM's notifications
    std::string hostRef, vmotionDst;
    bool inVmotion, vmotionFailed;
  };
  Step const steps[] = {
      {"start", eventPage(start), {"vmotionDst", "inVmotion"}, "host-1", "host-2", true, false},
      {"landed", eventPage(landed + start), {"hostRef", "vmotionDst", "inVmotion"}, "host-2", "", false, false},
      {"the same page again", eventPage(start + landed), {}, "host-2", "", false, false},
      {"back", eventPage(back + start + landed), {"vmotionDst", "inVmotion"}, "host-2", "host-1", true, false},
      {"failed",
       eventPage(failed + back + landed),
       {"vmotionDst", "vmotionFailed", "inVmotion"},
       "host-2",
       "",
       false,
       true},
  };
  // The VM starts on host-1, sent together with an empty event page, so the first step's event is
  // the first one the client sees.
  std::string const onHost1 =
      "<objectSet><kind>enter</kind><obj type=\"VirtualMachine\">vm-7</obj><changeSet><name>runtime.host</name>"
      "<op>assign</op><val xsi:type=\"ManagedObjectReference\" type=\"HostSystem\">host-1</val></changeSet>"
      "</objectSet>";
  std::vector<Reply> replies = loggedInWithEvents();
  replies.push_back(soapReply(updates(onHost1 + eventPage(""))));
  for (auto const& s : steps) replies.push_back(soapReply(updates(s.answer)));
  TestHttpServer server(replies);
  SoapTest::TestSession s(quickHttp());
  s.configIs(server.url(), "u", "p");
  ASSERT_TRUE(s.connect());
  Vm::PtrConst const vm = s.vi->vm("vm-7");
  ASSERT_TRUE(vm);
  EXPECT_FALSE(vm->inVmotion());
  // Notes the notifications in the order they arrive. It is attached after the connect, so the
  // values set by the retrieval are not among them.
  struct Seen : Vm::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::vector<std::string> changes;
    void onHostRef() override { changes.push_back("hostRef"); }
    void onVmotionDst() override { changes.push_back("vmotionDst"); }
    void onInVmotion() override { changes.push_back("inVmotion"); }
    void onVmotionFailed() override { changes.push_back("vmotionFailed"); }
  };
  Orb::Ptr<Seen> seen(new Seen(vm));
  for (auto const& step : steps) {
    // Cleared for each step, so that the comparison covers only what this one answer caused.
    seen->changes.clear();
    ASSERT_TRUE(s.check()) << step.what;
    EXPECT_EQ(seen->changes, step.changes) << step.what;
    EXPECT_EQ(vm->hostRef(), step.hostRef) << step.what;
    EXPECT_EQ(vm->vmotionDst(), step.vmotionDst) << step.what;
    EXPECT_EQ(vm->inVmotion(), step.inVmotion) << step.what;
    EXPECT_EQ(vm->vmotionFailed(), step.vmotionFailed) << step.what;
  }
  auto const requests = server.requests();
  // Eight requests up to the retrieval and one wait for each step.
  ASSERT_EQ(requests.size(), replies.size());
  // From the server's clock on, for the move events only; the filter watches the collector's page.
  EXPECT_NE(requests[4].find("<time><beginTime>2026-12-27T21:00:00.517Z</beginTime></time>"), std::string::npos)
      << requests[4];
  EXPECT_NE(requests[4].find("<eventTypeId>VmRelocateFailedEvent</eventTypeId>"), std::string::npos);
  EXPECT_EQ(requests[4].find("GeneralUserEvent"), std::string::npos);
  EXPECT_NE(requests[6].find("<obj type=\"EventHistoryCollector\">session[1]c1</obj>"), std::string::npos)
      << requests[6];
  // The filter asks for the one property latestPage, not for everything the collector has.
  EXPECT_NE(requests[6].find("<type>EventHistoryCollector</type><all>false</all><pathSet>latestPage</pathSet>"),
            std::string::npos);
}

// A server that has no event collector to give is followed without vMotion, and not asked again.
TEST(SoapEventSessionTest, WithoutAnEventCollectorTheSessionGoesOnWithoutVmotion) {
  struct Case {
    std::string name;
    std::vector<Reply> replies;  // up to the first wait
  };
  std::vector<Reply> refused = loggedInWithEvents();
  refused[4] = fault(500, "NotSupported");
  std::vector<Reply> noClock = loggedInWithEvents();
  noClock[3] = fault(500, "SystemError");
  // Without the server's time no collector is requested, so its answer has to go; left in place it
  // would be given to the request for the view.
  noClock.erase(noClock.begin() + 4);
  Case const cases[] = {{"no event manager", loggedIn()}, {"collector refused", refused}, {"no clock", noClock}};
  for (auto const& c : cases) {
    std::vector<Reply> replies = c.replies;
    replies.push_back(soapReply(updates(kVm)));
    replies.push_back(soapReply(updates(kVm)));
    TestHttpServer server(replies);
    SoapTest::TestSession s(quickHttp());
    s.configIs(server.url(), "u", "p");
    ASSERT_TRUE(s.connect()) << c.name;
    ASSERT_TRUE(s.check()) << c.name;
    EXPECT_EQ(s.session->sessionState(), kSessionConnected) << c.name;
    ASSERT_TRUE(s.vi->vm("vm-7")) << c.name;
    EXPECT_TRUE(s.vi->vm("vm-7")->powerState()) << c.name;
    auto const requests = server.requests();
    // The retrieval and one wait are the only requests after the login sequence, so the failed
    // attempt was not repeated.
    ASSERT_EQ(requests.size(), replies.size()) << c.name;
    // The filter must not name the type either. The refused request for a collector does not
    // contain this word, so the search holds for that case too.
    for (auto const& r : requests) EXPECT_EQ(r.find("EventHistoryCollector"), std::string::npos) << c.name << r;
    EXPECT_EQ(s.newEvents().size(), 1u) << c.name;  // connected, nothing more
  }
}

}  // namespace
}  // namespace VmwareVI::Soap
