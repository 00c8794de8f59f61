/*
 * Runs VimClient, and VimHttp directly where a test needs its own body reader, against a
 * TestHttpServer that is handed its replies before the client is built. The replies are listed in
 * the order in which the client is expected to ask, so an exchange added to or dropped from a
 * client call shifts the ones after it. Tests then look at the result or error kind, at the
 * requests the server recorded, and at elapsed time where waiting is the point. The time limits
 * are short, and the replies are paced to fall clearly on one side of them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/vmwarevi/soap/TestHttpServer.h"
#include "platform/vmwarevi/soap/VimClient.h"

namespace VmwareVI::Soap {
namespace {

using SoapTest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using SoapTest::soapEnvelope;
using SoapTest::soapReply;

Reply const kServiceContent = soapReply(
    "<RetrieveServiceContentResponse xmlns=\"urn:vim25\"><returnval>"
    "<rootFolder type=\"Folder\">group-d1</rootFolder>"
    "<propertyCollector type=\"PropertyCollector\">propertyCollector</propertyCollector>"
    "<viewManager type=\"ViewManager\">ViewManager</viewManager>"
    "<about><fullName>VMware vCenter Server 8.0.2</fullName><apiVersion>8.0.2.0</apiVersion></about>"
    "<sessionManager type=\"SessionManager\">SessionManager</sessionManager>"
    "</returnval></RetrieveServiceContentResponse>");
Reply const kCurrentTime = soapReply(
    "<CurrentTimeResponse xmlns=\"urn:vim25\"><returnval>2024-05-01T10:00:00Z</returnval></CurrentTimeResponse>");

// A non-empty apiVersion keeps the client from asking for vimServiceVersions.xml, so the first
// scripted reply goes to a SOAP call. Passing "" brings that lookup back, and the script must then
// begin with its answer.
VimClientConfig config(std::string const& url, std::string const& apiVersion = "6.7") {
  VimClientConfig c;
  c.url = url;
  c.apiVersion = apiVersion;
  c.http.connectTimeoutSeconds = 2;
  c.http.receiveTimeoutSeconds = 2;
  return c;
}

TEST(VimHttpTest, KeepsTheConnectionAndSendsTheSessionCookieUntilLogout) {
  // Four client calls use up five replies, because login() first fetches the service content. The
  // cookie's double quotes are part of its value and must come back unchanged.
  TestHttpServer server({
      kServiceContent,
      soapReply("<LoginResponse xmlns=\"urn:vim25\"><returnval><key>k1</key><userName>u</userName></returnval>"
                "</LoginResponse>",
                "Set-Cookie: vmware_soap_session=\"52c0-ab\"; Path=/; HttpOnly; Secure\r\n"),
      kCurrentTime,
      soapReply("<LogoutResponse xmlns=\"urn:vim25\"></LogoutResponse>"),
      kCurrentTime,
  });
  VimClient client(config(server.url()));
  auto session = client.login("u", "p");
  ASSERT_TRUE(session) << describe(session.error());
  EXPECT_EQ(session->key, "k1");
  ASSERT_TRUE(client.currentTime());
  // A VimOutcome converts to true when it holds an error, the reverse of a VimResult, so false
  // here means that the logout succeeded.
  EXPECT_FALSE(client.logout());
  ASSERT_TRUE(client.currentTime());

  auto const requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  // One connection serves the five requests, the one after the logout included: ending the session
  // drops the cookie, not the connection.
  EXPECT_EQ(server.connections(), 1);
  for (auto const& r : requests) {
    // rfind with position 0 can match only at the start, which makes this a "starts with" check.
    EXPECT_EQ(r.rfind("POST /sdk HTTP/1.1\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("SOAPAction: \"urn:vim25/6.7\"\r\n"), std::string::npos) << r;
    EXPECT_NE(r.find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << r;
  }
  auto const hasCookie = [](std::string const& r) {
    return r.find("vmware_soap_session=\"52c0-ab\"") != std::string::npos;
  };
  // Request 1 is the login itself, sent before its reply set the cookie. Request 3 is the logout,
  // which must still carry the cookie to tell the server which session to end.
  EXPECT_FALSE(hasCookie(requests[1]));
  EXPECT_TRUE(hasCookie(requests[2]));
  EXPECT_TRUE(hasCookie(requests[3]));
  EXPECT_FALSE(hasCookie(requests[4]));
}

TEST(VimHttpTest, TakesTheApiVersionFromTheServer) {
  struct Case {
    Reply versions;
    std::string version;
  };
  // The first list also holds a prior version and a second namespace, urn:vim2, neither of which
  // may be picked. A 404 and a page that is not well-formed XML both lead to kDefaultApiVersion
  // rather than to a failed call.
  Case const cases[] = {
      {TestHttpServer::answer(200, "text/xml",
                              "<?xml version=\"1.0\"?><namespaces version=\"1.0\"><namespace><name>urn:vim25</name>"
                              "<version>8.0.2.0</version><priorVersions><version>8.0.1.0</version></priorVersions>"
                              "</namespace><namespace><name>urn:vim2</name><version>2.0</version></namespace>"
                              "</namespaces>"),
       "8.0.2.0"},
      {TestHttpServer::answer(404, "text/plain", "404 page not found"), kDefaultApiVersion},
      {TestHttpServer::answer(200, "text/html", "<html><p>login</html>"), kDefaultApiVersion},
  };
  for (auto const& c : cases) {
    TestHttpServer server({c.versions, kServiceContent});
    VimClient client(config(server.url(), ""));
    auto content = client.retrieveServiceContent();
    ASSERT_TRUE(content) << describe(content.error());
    EXPECT_EQ(content->about.apiVersion, "8.0.2.0");
    EXPECT_EQ(client.apiVersion(), c.version);
    auto const requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /sdk/vimServiceVersions.xml HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_NE(requests[1].find("SOAPAction: \"urn:vim25/" + c.version + "\""), std::string::npos) << requests[1];
  }
}

// Only the constructor runs here, with no exchange. A missing scheme becomes https, a port is
// kept, and a path already present is left alone.
TEST(VimHttpTest, AddsTheSdkPathToABareUrl) {
  EXPECT_EQ(VimClient(config("https://vc.example.com")).url(), "https://vc.example.com/sdk");
  EXPECT_EQ(VimClient(config("vc.example.com:8443")).url(), "https://vc.example.com:8443/sdk");
  EXPECT_EQ(VimClient(config("https://vc.example.com/custom/sdk")).url(), "https://vc.example.com/custom/sdk");
}

TEST(VimHttpTest, FailuresAreClassified) {
  // The fault is known by its xsi:type, NotAuthenticated, not by the element name
  // NotAuthenticatedFault.
  std::string const notAuthenticated = soapEnvelope(
      "<soapenv:Fault><faultcode>ServerFaultCode</faultcode><faultstring>The session is not "
      "authenticated.</faultstring><detail><NotAuthenticatedFault xmlns=\"urn:vim25\" "
      "xsi:type=\"NotAuthenticated\"/></detail></soapenv:Fault>");
  std::string const big = soapEnvelope("<CurrentTimeResponse xmlns=\"urn:vim25\"><returnval>" + std::string(5000, 'x') +
                                       "</returnval></CurrentTimeResponse>");
  struct Case {
    std::string name;
    std::vector<Reply> replies;
    // May be empty, in which case the settings of config() stand.
    std::function<void(VimClientConfig&)> tweak;
    VimError::Kind kind;
  };
  // The fault comes with status 500 yet must be reported as a fault, not as httpStatus. The
  // dripping server sends a byte every 50 ms, so no gap comes near the 1 s limit; but at 20 bytes
  // a second its reply of over 100 bytes would need more than 5 s, so the call has to end for
  // slowness. The cut answer announces 1000 bytes and delivers 12.
  Case const cases[] = {
      {"HTML error page",
       {TestHttpServer::answer(503, "text/html", "<html><h1>Service Unavailable</h1></html>")},
       nullptr,
       VimError::Kind::httpStatus},
      {"HTML with status 200",
       {TestHttpServer::answer(200, "text/html", "<html><body>Sign in</body></html>")},
       nullptr,
       VimError::Kind::badAnswer},
      {"SOAP fault with status 500",
       {TestHttpServer::answer(500, "text/xml", notAuthenticated)},
       nullptr,
       VimError::Kind::fault},
      {"answer too large",
       {TestHttpServer::answer(200, "text/xml", big)},
       [](VimClientConfig& c) { c.http.maxAnswerBytes = 1000; },
       VimError::Kind::answerTooLarge},
      {"silent server",
       {Reply{"", true, false}},
       [](VimClientConfig& c) { c.http.receiveTimeoutSeconds = 1; },
       VimError::Kind::timeOut},
      {"server dripping a byte at a time",
       {TestHttpServer::dripped(kCurrentTime, std::chrono::milliseconds(50))},
       [](VimClientConfig& c) { c.http.receiveTimeoutSeconds = 1; },
       VimError::Kind::timeOut},
      {"answer cut short",
       {Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<soapenv:Env", false, true}},
       nullptr,
       VimError::Kind::transport},
  };
  for (auto const& c : cases) {
    TestHttpServer server(c.replies);
    VimClientConfig cfg = config(server.url());
    if (c.tweak) c.tweak(cfg);
    VimClient client(cfg);
    auto const start = std::chrono::steady_clock::now();
    auto time = client.currentTime();
    ASSERT_FALSE(time) << c.name;
    EXPECT_EQ(time.error().kind, c.kind) << c.name << ": " << describe(time.error());
    // Leaves room for the 1 s time-outs, yet is shorter than the dripped reply would take in full.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.name;
    if (c.kind == VimError::Kind::httpStatus) {
      EXPECT_EQ(time.error().httpStatus, 503);
      EXPECT_NE(time.error().body.find("Service Unavailable"), std::string::npos);
    }
    if (c.kind == VimError::Kind::fault) {
      EXPECT_TRUE(time.error().isFault("NotAuthenticated"));
    }
  }
}

// A server still sending is alive however long its answer takes; only its silence, or a drip, ends a call.
TEST(VimHttpTest, AnAnswerStillBeingSentIsReadToItsEnd) {
  // 12 KiB plus the envelope makes at least seven pieces of 2048 bytes, so six pauses of 300 ms or
  // about 1.8 s: longer than the 1 s time-out in total, while each pause is well below it.
  std::string const value(12 * 1024, 'x');
  Reply const slow =
      soapReply("<CurrentTimeResponse xmlns=\"urn:vim25\"><returnval>" + value + "</returnval></CurrentTimeResponse>");
  TestHttpServer server({TestHttpServer::dripped(slow, std::chrono::milliseconds(300), 2048)});
  VimClientConfig cfg = config(server.url());
  cfg.http.receiveTimeoutSeconds = 1;
  VimClient client(cfg);
  auto const start = std::chrono::steady_clock::now();
  auto const time = client.currentTime();
  ASSERT_TRUE(time) << describe(time.error());
  EXPECT_EQ(time.value(), value);
  // Shows that the answer really outlasted the time-out; a faster one would prove nothing.
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

std::string gzipped(std::string const& text) {
  z_stream z{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its own,
  // to match "Content-Encoding: gzip".
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream. A buffer of that size lets a single deflate call
  // with Z_FINISH complete, which the Z_STREAM_END check relies on.
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A small compressed answer may inflate to a great deal: it is inflated only as fast as the reader
// takes it, and what it inflates to counts against the answer limit.
TEST(VimHttpTest, ACompressedAnswerIsInflatedAsItIsRead) {
  std::string const body = soapEnvelope("<CurrentTimeResponse xmlns=\"urn:vim25\">" + std::string(16 << 20, ' ') +
                                        "<returnval>2024-05-01T10:00:00Z</returnval></CurrentTimeResponse>");
  std::string const compressed = gzipped(body);
  // Keeps the second case below meaningful: the compressed body is far under its 1 MiB limit, so
  // only counting the inflated 16 MiB can exceed it.
  ASSERT_LT(compressed.size(), 64u * 1024);
  struct Case {
    std::size_t limit;
    bool read;
  };
  for (auto const c : {Case{std::size_t{1} << 30, true}, Case{std::size_t{1} << 20, false}}) {
    TestHttpServer server({TestHttpServer::answer(200, "text/xml", compressed, "Content-Encoding: gzip\r\n")});
    VimHttpConfig config;
    config.receiveTimeoutSeconds = 2;
    config.maxAnswerBytes = c.limit;
    VimHttp http(config);
    std::size_t read = 0;
    auto const answer = http.postSoap(server.url(), "<x/>", "urn:vim25/6.7", 0, [&](ByteSource& b) {
      char buffer[4096];
      while (std::size_t const n = b.read(buffer, sizeof buffer)) read += n;
    });
    if (!c.read) {
      ASSERT_FALSE(answer) << c.limit;
      EXPECT_EQ(answer.error().kind, VimError::Kind::answerTooLarge) << describe(answer.error());
      // The reader may have had part of the body before the failure, but never more than the
      // limit.
      EXPECT_LE(read, c.limit);
      continue;
    }
    ASSERT_TRUE(answer) << describe(answer.error());
    EXPECT_EQ(answer->bodyBytes, body.size());
    EXPECT_EQ(read, body.size());
    // The bound does not grow with the body, so inflating all 16 MiB ahead of the reader would
    // break it.
    EXPECT_LE(answer->mostUnread, 2 * VimHttp::kUnreadBytes);
  }
}

// The time the reader takes over what has arrived is not the server's silence nor its slowness: a compressed
// answer all received at once is read to its end by a reader slower than the receive time-out.
TEST(VimHttpTest, AReaderSlowerThanTheReceiveTimeOutIsNoSilentServer) {
  // Twice 1 MiB, so that much of the body is still to be inflated when the reader pauses.
  std::string const body =
      soapEnvelope("<CurrentTimeResponse xmlns=\"urn:vim25\">" + std::string(2 << 20, ' ') + "</CurrentTimeResponse>");
  TestHttpServer server({TestHttpServer::answer(200, "text/xml", gzipped(body), "Content-Encoding: gzip\r\n")});
  VimHttpConfig config;
  config.receiveTimeoutSeconds = 1;
  VimHttp http(config);
  std::size_t read = 0;
  auto const answer = http.postSoap(server.url(), "<x/>", "urn:vim25/6.7", 0, [&](ByteSource& b) {
    char buffer[4096];
    // Comparing the count before and after adding n holds for just one chunk, the one that crosses
    // kUnreadBytes, so the reader sleeps once. The count must therefore be raised after the
    // comparison.
    while (std::size_t const n = b.read(buffer, sizeof buffer)) {
      // A pause past the time-out, once the first MiB is read.
      if (read < VimHttp::kUnreadBytes && read + n >= VimHttp::kUnreadBytes)
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      read += n;
    }
  });
  ASSERT_TRUE(answer) << describe(answer.error());
  EXPECT_EQ(read, body.size());
}

TEST(VimHttpTest, CancelEndsAWaitAndEveryLaterCall) {
  // The first reply serves the service content that the wait needs; the second leaves the wait
  // itself unanswered.
  TestHttpServer server({kServiceContent, Reply{"", true, false}});
  VimClient client(config(server.url()));
  std::optional<VimResult<UpdateSet>> waited;
  std::thread worker([&] { waited.emplace(client.waitForUpdatesEx("", 30)); });
  // Once the second request has arrived the worker is inside the wait, so the cancel interrupts
  // that and not an earlier step.
  ASSERT_TRUE(server.waitForRequests(2, std::chrono::seconds(5)));
  auto const start = std::chrono::steady_clock::now();
  client.cancel();
  // The worker writes `waited`, so it may be read only after the join.
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  ASSERT_FALSE(*waited);
  EXPECT_EQ(waited->error().kind, VimError::Kind::cancelled) << describe(waited->error());
  auto later = client.currentTime();
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().kind, VimError::Kind::cancelled);
  // Still two: the call after the cancel failed without reaching the server.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(VimHttpTest, NothingListeningIsCannotConnect) {
  std::string url;
  {
    // Lives only to obtain a URL whose port was just in use; when the scope ends, nothing listens
    // there any more.
    TestHttpServer gone({});
    url = gone.url();
  }
  VimClient client(config(url));
  auto time = client.currentTime();
  ASSERT_FALSE(time);
  EXPECT_EQ(time.error().kind, VimError::Kind::cannotConnect) << describe(time.error());
}

}  // namespace
}  // namespace VmwareVI::Soap
