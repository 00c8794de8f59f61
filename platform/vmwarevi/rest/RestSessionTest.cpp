// The vShield state machine on the REST backend against the fake manager of tests/vshield, over
// verified TLS, with deterministic threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/orb/EventLog.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/VmwareVsSm.h"
#include "platform/vmwarevi/rest/RestBackend.h"
#include "platform/vmwarevi/sim/TestSupport.h"
#include "tests/vshield/FakeVshield.h"

namespace VmwareVI::Rest {
namespace {

using Sim::heartbeat;
using Sim::synchronize;
using VshieldTest::FakeOptions;
using VshieldTest::FakeRequest;
using VshieldTest::FakeVshield;

constexpr char kScopes[] = "/api/2.0/vdn/scopes";

// Joins a real state machine and REST backend to the fake manager. Each test sets the fake's
// behaviour, sends requests with run(), then looks at the model, the session's states, the faults
// and the paths the fake saw.
struct RestSessionTest : ::testing::Test {
  Sim::TestWorld world{true};
  Orb::LogHandle rpcFault{"VMWAREVI_RPC_FAULT", Orb::LogSeverity::error, "The RPC %s failed.", "", "", 0.0, 1.0, 0};
  Orb::LogRecorder log;
  VS::Ptr vs{new VS("vs")};
  SessionStatus::Ptr session = sessionStatusFactory("vShieldSessionStatus");
  RestStatus::Ptr rest = restStatusFactory("restStatus");
  VsConfig::Ptr config{new VsConfig("vsConfig")};
  Orb::Ptr<Sim::SessionLog> states{new Sim::SessionLog(session)};
  VmwareVsSm::Ptr sm;
  RestThread::Ptr thread;
  std::unique_ptr<FakeVshield> fake;
  // The transport of the "https" backend, before the session's TLS settings, and its paging of the wires.
  VimHttpConfig http = RestBackend::defaultHttp();
  WirePaging paging;

  explicit RestSessionTest(FakeOptions options = {}) : fake(std::make_unique<FakeVshield>(std::move(options))) {
    // Replaces the standard "https" factory. `http` and `paging` are read when the factory is
    // called, so a test can still change them at its start, before its first request.
    vsBackendFactoryIs("https",
                       [this](std::string const& url, TlsSettings const& tls) -> Result<std::unique_ptr<VsBackend>> {
                         return std::unique_ptr<VsBackend>(new RestBackend(url, tls, http, paging));
                       });
    // Short, so that a manager that hangs costs a test seconds.
    http.receiveTimeoutSeconds = 5;
    configIs(fake->options().password, TlsSettings{fake->caFile(), false});
  }
  // The fixture's factory refers to this object, so the standard one must be put back before the
  // object goes.
  ~RestSessionTest() override { registerVsBackends(); }

  // Makes a new state machine and thread for the settings, while the model, session status, fault
  // record and log carry on. That is how a test changes its password or TLS settings midway.
  void configIs(std::string const& password, TlsSettings const& tls) {
    config->urlIs(fake->url());
    config->usernameIs(fake->options().user);
    config->passwordIs(password);
    config->caFileIs(tls.caFile);
    config->insecureSkipVerifyIs(tls.skipVerification);
    sm = vmwareVsSmFactory(rest, session, config, vs, true);
    thread = restThreadFactory(sm);
  }
  // Runs exactly one request on this thread, then lets the loop finish what that request left to
  // it, so the caller can check the outcome at once.
  void run(Orb::Ptr<WebServiceRequest const> const& request) {
    thread->addWebServiceRequest(request);
    ASSERT_TRUE(thread->runNextRequest());
    Orb::activityManager()->runUntilIdle();
  }
  // "NAME: text" of the messages raised, from the `from`th on.
  std::vector<std::string> events(std::size_t from = 0) const {
    std::vector<std::string> out;
    auto const& records = log.records();
    for (std::size_t i = from; i < records.size(); ++i)
      out.push_back(records[i].name.stringValue() + ": " + records[i].text.stringValue());
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (auto const& r : fake->requests()) out.push_back(r.path);
    return out;
  }
  // How many pages of wires were asked for so far.
  std::size_t wirePages() const {
    // The prefix ends in the question mark, so requests for pages count and other resources under
    // the API do not.
    return std::ranges::count_if(paths(), [](std::string const& p) { return p.starts_with(kWirePages); });
  }
  static constexpr char kWirePages[] = "/api/2.0/vdn/virtualwires?";
};

TEST_F(RestSessionTest, OneBatchFillsTheModelWithEveryField) {
  // The session is not logged in yet, so this one request first logs in with a heartbeat and then
  // makes the five reads, as the paths at the end show.
  run(synchronize());
  EXPECT_EQ(states->states, (std::vector<int>{1, 2}));
  EXPECT_EQ(rest->faults(), 0u) << rest->lastFault();
  ASSERT_EQ(vs->clusters(), 2u);
  EXPECT_EQ(vs->cluster("domain-c7")->displayName(), "Compute A");
  EXPECT_EQ(vs->cluster("domain-c7")->dvsRef(), "dvs-1");
  EXPECT_EQ(vs->cluster("domain-c9")->dvsRef(), "dvs-2");
  ASSERT_EQ(vs->multicastAddrRanges(), 1u);
  EXPECT_EQ(vs->multicastAddrRange("1")->displayName(), "lab pool");
  EXPECT_EQ(vs->multicastAddrRange("1")->low(), "239.1.0.0");
  EXPECT_EQ(vs->multicastAddrRange("1")->high(), "239.1.255.255");
  ASSERT_EQ(vs->vniRanges(), 2u);
  EXPECT_EQ(vs->vniRange("2")->displayName(), "edge");
  EXPECT_EQ(vs->vniRange("2")->low(), 7000u);
  EXPECT_EQ(vs->vniRange("2")->high(), 7099u);
  ASSERT_EQ(vs->networkScopes(), 1u);
  EXPECT_EQ(vs->networkScope("vdnscope-1")->displayName(), "tz-lab");
  EXPECT_EQ(vs->networkScope("vdnscope-1")->desc(), "Lab transport zone");
  ASSERT_EQ(vs->vxlanSegments(), 2u);
  auto const web = vs->vxlanSegment("virtualwire-1");
  EXPECT_EQ(web->displayName(), "web");  // not the name of its switch
  EXPECT_EQ(web->description(), "web tier");
  EXPECT_EQ(web->revision(), 3u);
  EXPECT_EQ(web->networkScope(), "vdnscope-1");
  EXPECT_EQ(web->vni(), 5001u);
  EXPECT_EQ(web->multicastAddr(), "239.1.0.1");
  EXPECT_EQ(web->controlPlaneMode(), "MULTICAST_MODE");
  std::vector<std::string> groups;
  for (auto it = web->dvsPortGroupIteratorConst(); it; ++it) groups.push_back(it.key().stringValue());
  EXPECT_EQ(groups, (std::vector<std::string>{"dvportgroup-21", "dvportgroup-22"}));
  EXPECT_EQ(vs->vxlanSegment("virtualwire-2")->controlPlaneMode(), "HYBRID_MODE");

  auto const requests = fake->requests();
  // Basic authentication has no session on the wire, so the credentials must be on every request,
  // not just the login.
  EXPECT_TRUE(std::ranges::all_of(requests, [](FakeRequest const& r) { return r.authorized; }));
  // The order is fixed. One page of wires is enough because the total of 2 is reached by the
  // first.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"/api/2.0/global/heartbeat", "/api/2.0/vdn/map/cluster",
                                      "/api/2.0/vdn/config/multicasts", kScopes, "/api/2.0/vdn/config/segments",
                                      "/api/2.0/vdn/virtualwires?pagesize=1024&startindex=0"}));
}

// The second heartbeat comes before the refused login's back-off has passed: the manager sees one login.
TEST_F(RestSessionTest, AWrongPasswordLeavesTheSessionStartedAndRaisesTheFault) {
  configIs("wrong", TlsSettings{fake->caFile(), false});
  run(heartbeat());
  run(heartbeat());
  EXPECT_EQ(states->states, (std::vector<int>{1}));
  EXPECT_EQ(rest->faults(), 1u);
  // One path for two heartbeats: the second was answered without asking the manager.
  EXPECT_EQ(paths(), std::vector<std::string>{"/api/2.0/global/heartbeat"});
  // The same text appears in two forms: after "Login: " in the status, and in brackets after the
  // call's name in the logged message.
  std::string const refused = "login refused for user " + fake->options().user + " at " + fake->url() +
                              ": check username and password (see docs/real-vshield.md): HTTP/1.1 401 Unauthorized";
  EXPECT_EQ(rest->lastFault(), "Login: " + refused);
  ASSERT_FALSE(events().empty());
  EXPECT_EQ(events().back(), "VMWAREVI_RPC_FAULT: The RPC Login (" + refused + ") failed.");
}

TEST_F(RestSessionTest, TheCertificateIsVerifiedUnlessTheSessionSaysOtherwise) {
  // Flat: GCC 12's optimiser takes a nested TlsSettings in this table as maybe uninitialised.
  struct Case {
    char const* name;
    std::string caFile;
    bool skipVerification;
    std::vector<int> states;
    std::string event;
  };
  // Without a CA file the system's store decides, and it does not know the fake's authority. An
  // empty event means that no message is looked for.
  Case const cases[] = {
      {"system store",
       "",
       false,
       {1},
       "VMWAREVI_RPC_FAULT: The RPC Login (certificate not trusted: set caFile, see docs/real-vshield.md (" +
           fake->url() + ": TLS failure"},
      {"CA file", fake->caFile(), false, {1, 2}, ""},
      {"verification off",
       "",
       true,
       {1, 2},
       "VMWAREVI_TLS_UNVERIFIED: The TLS certificate of vShield Manager " + fake->url() + " is not verified."},
  };
  for (auto const& c : cases) {
    fake->restart();
    session->sessionStateIs(kSessionDown);
    // Cleared after the session is set down, so that this change is not taken for one the case
    // made.
    states->states.clear();
    std::size_t const before = log.records().size();
    TlsSettings tls;
    tls.caFile = c.caFile;
    tls.skipVerification = c.skipVerification;
    configIs(fake->options().password, tls);
    run(heartbeat());
    EXPECT_EQ(states->states, c.states) << c.name;
    auto const seen = events(before);
    if (!c.event.empty()) {
      // Compared by its beginning, since the TLS library's own wording follows.
      EXPECT_TRUE(std::ranges::any_of(seen, [&](std::string const& e) { return e.starts_with(c.event); }))
          << c.name << ": " << ::testing::PrintToString(seen);
    }
    if (c.states.back() != 2) {
      EXPECT_TRUE(fake->requests().empty()) << c.name;  // nothing went past TLS
    }
  }
}

TEST_F(RestSessionTest, OnlyHttpsIsSpoken) {
  std::string const plain = "http" + fake->url().substr(5);
  // Used directly, without the state machine, to see the backend's own fault. Its constructor
  // forces https even though the URL says otherwise.
  RestBackend backend(plain, TlsSettings{fake->caFile(), false});
  auto const f = backend.login(fake->options().user, fake->options().password);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, Fault::Kind::unreachable);
  EXPECT_NE(f->text.find("not supported"), std::string::npos) << f->text;
  EXPECT_TRUE(fake->requests().empty());
}

TEST_F(RestSessionTest, ARedirectIsNotFollowed) {
  fake->command(std::string("redirect ") + kScopes + " " + fake->url() + "/elsewhere");
  run(synchronize());
  // The 302 is reported as a failed read under the path that was asked for, not under the
  // redirect's target.
  EXPECT_EQ(rest->lastFault().stringValue().rfind(std::string(kScopes) + ": HTTP/1.1 302 Found", 0), 0u)
      << rest->lastFault();
  auto const seen = paths();
  EXPECT_EQ(std::ranges::count(seen, "/elsewhere"), 0) << ::testing::PrintToString(seen);
  // The clusters are read before the scopes and had arrived, yet none of the batch is applied.
  EXPECT_EQ(vs->clusters(), 0u);  // the batch failed whole
  EXPECT_EQ(session->sessionState(), kSessionConnected);
}

TEST_F(RestSessionTest, ABadAnswerFailsTheReadAndTheModelKeepsWhatItHad) {
  struct Case {
    char const* name;
    int status;
    std::string body;
    std::string fault;
  };
  std::string const html = "<html><head><title>Error</title></head><body>Service unavailable</body></html>";
  // The cases cover three levels: text that is not XML, sound XML of the wrong shape, and answers
  // refused by status or size. The 503 carries the same page as the 200, yet its fault names the
  // status.
  Case const cases[] = {
      {"malformed XML", 200, "<vdnScopes><vdnScope><objectId>x</objectId>", "malformed answer: "},
      {"an HTML page", 200, html, "malformed answer: "},
      {"an HTML error page", 503, html, "HTTP/1.1 503 Service Unavailable: <html><head><title>Error</title>"},
      {"another document", 200, "<segmentRanges/>", "malformed answer: expected vdnScopes, found segmentRanges"},
      {"a record without its key", 200, "<vdnScopes><vdnScope><name>x</name></vdnScope></vdnScopes>",
       "malformed answer: vdnScope without its key"},
      {"an oversized answer", 200, "<vdnScopes>" + std::string(200000, ' ') + "</vdnScopes>", "answer too large"},
  };
  // Below the 200,000 spaces of the oversized case but ample for the fake's ordinary answers. It
  // is set before the first request, since the backend takes its transport settings when it is
  // made.
  http.maxAnswerBytes = 100000;
  // A good read first, so that there is something for the model to keep.
  run(synchronize());
  ASSERT_EQ(vs->networkScopes(), 1u);
  for (auto const& c : cases) {
    fake->answer(kScopes, c.status, c.body);
    Orb::U32 const faults = rest->faults();
    run(synchronize());
    EXPECT_EQ(rest->faults(), faults + 1) << c.name;
    // Searched for, not compared whole, because the parser's own words follow "malformed answer:
    // ".
    EXPECT_NE(rest->lastFault().stringValue().find(std::string(kScopes) + ": " + c.fault), std::string::npos)
        << c.name << ": " << rest->lastFault();
    EXPECT_LE(rest->lastFault().stringValue().size(), 2 * kMaxFaultText) << c.name;
    EXPECT_EQ(vs->networkScopes(), 1u) << c.name;
    EXPECT_EQ(vs->vxlanSegments(), 2u) << c.name;
    // The manager did answer, so a bad read costs the batch but not the session.
    EXPECT_EQ(session->sessionState(), kSessionConnected) << c.name;
  }
  // Shows that the failures leave nothing behind: with the prepared answers gone, the same session
  // reads again.
  fake->command("clear");
  run(synchronize());
  EXPECT_EQ(rest->lastRequest(), "Sychronize");
  EXPECT_EQ(vs->networkScopes(), 1u);
}

TEST_F(RestSessionTest, APageWithoutWiresBeforeTheTotalFailsTheRead) {
  run(synchronize());
  // The answer gives no start index, so that check is passed over. With 0 wires of 3 the end is
  // not reached, and the empty page is what fails the read.
  fake->answer("/api/2.0/vdn/virtualwires", 200,
               "<virtualWires><dataPage><pagingInfo><totalCount>3</totalCount></pagingInfo></dataPage></virtualWires>");
  run(synchronize());
  EXPECT_EQ(rest->lastFault(), "/api/2.0/vdn/virtualwires: malformed answer: no virtual wire from 0 of 3");
  EXPECT_EQ(vs->vxlanSegments(), 2u);
}

// A manager that pages its wires amiss fails the read as soon as it shows: the model keeps what it had, the
// session stays up, and no more pages are asked for than the one that showed it.
TEST_F(RestSessionTest, WiresPagedAmissFailTheReadAtOnceAndTheModelKeepsWhatItHad) {
  struct Case {
    char const* what;
    std::vector<std::string> commands;
    std::string fault;
    std::size_t pages;
  };
  // The fake adds its two fixed wires: 1500 make 1502, so a second page is asked from 1024.
  // "ignore-start" is caught by the index it reports, "repeat" by the first key seen twice. 40001
  // make 40003, over the bound of 40000, and the first page's total is enough to refuse it.
  Case const cases[] = {
      {"ignores the start index", {"wires 1500", "paging ignore-start"}, "a page that starts at 0 (page from 1024)", 2},
      {"repeats its first page",
       {"wires 1500", "paging repeat"},
       "virtual wire virtualwire-1 again (page from 1024)",
       2},
      {"counts more than the bound", {"wires 40001"}, "a total of 40003 virtual wires, more than 40000", 1},
      {"counts without end", {"paging endless"}, "a total of 1000000000000 virtual wires, more than 40000", 1},
  };
  run(synchronize());
  ASSERT_EQ(vs->vxlanSegments(), 2u);
  for (auto const& c : cases) {
    for (auto const& command : c.commands) fake->command(command);
    // Requests add up over the cases, so each case counts only its own pages.
    std::size_t const before = wirePages();
    Orb::U32 const faults = rest->faults();
    run(synchronize());
    EXPECT_EQ(rest->faults(), faults + 1) << c.what;
    EXPECT_EQ(rest->lastFault(), "/api/2.0/vdn/virtualwires: " + c.fault) << c.what;
    EXPECT_EQ(wirePages() - before, c.pages) << c.what;
    EXPECT_EQ(vs->vxlanSegments(), 2u) << c.what;
    EXPECT_EQ(session->sessionState(), kSessionConnected) << c.what;
    // The next case must not meet this one's paging or its extra wires.
    fake->command("paging normal");
    fake->command("wires 0");
  }
}

// Every list longer than its kind's bound fails the read, the model keeping it as it was; a list at its bound
// is read.
TEST_F(RestSessionTest, AListBeyondItsBoundFailsTheRead) {
  struct Case {
    char const* path;
    std::size_t most;
    char const* record;
    // Asked anew after each read, so it is a function and not a number taken when the table is
    // made.
    std::function<std::size_t()> held;
  };
  Case const cases[] = {
      {"/api/2.0/vdn/map/cluster", kMostClusters, "clusterMapping", [&] { return vs->clusters(); }},
      {"/api/2.0/vdn/config/multicasts", kMostRanges, "multicastRange", [&] { return vs->multicastAddrRanges(); }},
      {"/api/2.0/vdn/config/segments", kMostRanges, "segmentRange", [&] { return vs->vniRanges(); }},
      {kScopes, kMostScopes, "vdnScope", [&] { return vs->networkScopes(); }},
  };
  run(synchronize());
  for (auto const& c : cases) {
    std::size_t const had = c.held();
    // One record over the bound must fail and leave the old count; exactly the bound, further
    // down, must be read whole.
    fake->command(std::string("records ") + c.path + " " + std::to_string(c.most + 1));
    run(synchronize());
    EXPECT_EQ(rest->lastFault(), std::string(c.path) + ": malformed answer: more than " + std::to_string(c.most) + " " +
                                     c.record + " records")
        << c.path;
    EXPECT_EQ(c.held(), had) << c.path;
    fake->command(std::string("records ") + c.path + " " + std::to_string(c.most));
    run(synchronize());
    EXPECT_EQ(c.held(), c.most) << c.path;
    fake->command(std::string("records ") + c.path + " 0");
  }
}

TEST_F(RestSessionTest, AStalledAnswerIsATimeOutAndTheNextRequestLogsInAgain) {
  // The fake stops in the middle, so the test has to wait this long.
  http.receiveTimeoutSeconds = 1;
  run(synchronize());
  fake->command(std::string("stall ") + kScopes);
  run(synchronize());
  EXPECT_NE(rest->lastFault().stringValue().find("time-out"), std::string::npos) << rest->lastFault();
  // A time-out counts as unreachable and takes the session from 2 back to 1, unlike a malformed
  // answer, which leaves it connected.
  EXPECT_EQ(states->states, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(vs->vxlanSegments(), 2u);
  fake->command("clear");
  run(heartbeat());
  EXPECT_EQ(states->states, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(RestSessionTest, AfterTheManagerRestartsTheSessionReconnects) {
  run(heartbeat());
  fake->stop();
  // The session learns of the stop from this failed heartbeat; until then its state would still be
  // 2.
  run(heartbeat());
  EXPECT_EQ(states->states, (std::vector<int>{1, 2, 1}));
  fake->restart();
  run(heartbeat());
  run(synchronize());
  // The synchronisation finds the session already up again and adds no further state.
  EXPECT_EQ(states->states, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(vs->vxlanSegments(), 2u);
  auto const requests = fake->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(std::ranges::all_of(requests, [](FakeRequest const& r) { return r.authorized; }));
}

TEST_F(RestSessionTest, CredentialsAppearInNoTraceMessageOrStatus) {
  // The encoder is checked first: if it were wrong, the searches below would look for text that
  // could never appear and pass for nothing.
  EXPECT_EQ(VshieldTest::basicCredentials("Aladdin", "open sesame"), "QWgmTVQrizupeAZnTFYvy4DjXS==");  // RFC 7617's
  std::vector<std::string> texts;
  // Collects the trace messages of a successful login and of a refused one, as a failure is where
  // a password would most easily slip into a text.
  Orb::traceCoverageStreamIs([&](Orb::TraceRecord const& r) { texts.push_back(r.message.stringValue()); });
  run(synchronize());
  configIs("wrong-pw", TlsSettings{fake->caFile(), false});
  run(heartbeat());
  // Taken off before `texts` goes out of scope, because the callback refers to it.
  Orb::traceCoverageStreamIs(nullptr);
  // Guards against passing with nothing to search, should tracing deliver no messages.
  ASSERT_GT(texts.size(), 5u);
  texts.push_back(rest->lastFault().stringValue());
  for (auto const& e : events()) texts.push_back(e);
  std::string const user = fake->options().user, password = fake->options().password;
  for (auto const& t : texts) {
    // Both passwords are looked for plain and in the encoded form the header carries, and so is
    // the header's name.
    for (auto const& secret : {password, VshieldTest::basicCredentials(user, password), std::string("wrong-pw"),
                               VshieldTest::basicCredentials(user, "wrong-pw"), std::string("Authorization")})
      EXPECT_EQ(t.find(secret), std::string::npos) << t;
  }
}

// The manager pages the wires however it likes; every one arrives once, in order.
struct RestPagingTest : RestSessionTest, ::testing::WithParamInterface<int> {
  // With the two fixed wires, the 2498 generated ones make 2500.
  RestPagingTest() : RestSessionTest(FakeOptions{.pageLimit = GetParam(), .generatedWires = 2498}) {}
};

TEST_P(RestPagingTest, ManyWiresArriveInPages) {
  run(synchronize());
  EXPECT_EQ(rest->faults(), 0u) << rest->lastFault();
  EXPECT_EQ(vs->vxlanSegments(), 2500u);
  // The last generated wire, so the final page was read as well.
  EXPECT_EQ(vs->vxlanSegment("virtualwire-g2497")->vni(), 12497u);
  std::size_t const pages =
      std::ranges::count_if(paths(), [](std::string const& p) { return p.starts_with("/api/2.0/vdn/virtualwires?"); });
  // Rounded up: at 1000 a page, (2500 + 999) / 1000 gives 3 pages, of 1000, 1000 and 500; at 2 a
  // page it gives 1250.
  EXPECT_EQ(pages, static_cast<std::size_t>((2500 + GetParam() - 1) / GetParam()));
}

// Both limits are below the 1024 asked for, so the next start has to follow what came, not what
// was asked.
INSTANTIATE_TEST_SUITE_P(PageLimits, RestPagingTest, ::testing::Values(1000, 2));

// A manager that sends its 2,500 wires one a page, each page well within the receive time-out: the pages
// that do not end within the whole read's time fail it, so that no manager holds the thread (and the
// heartbeats behind it) for good.
struct RestSlowPagingTest : RestSessionTest {
  RestSlowPagingTest() : RestSessionTest(FakeOptions{.pageLimit = 1, .generatedWires = 2498}) {}
};

TEST_F(RestSlowPagingTest, AReadLongerThanItsTimeFails) {
  // At 0.4 s a page, the pages end at about 0.4, 0.8, 1.2 and 1.6 s. The time is checked after
  // each, so the fourth is the one that finds it over.
  paging.readSeconds = 1.5;
  fake->command("slow 0.4");
  run(synchronize());
  // At most the four pages begun within the time (a loaded machine may take longer for each).
  std::size_t const pages = wirePages();
  EXPECT_GE(pages, 1u);
  EXPECT_LE(pages, 4u);
  // Each page brings one wire, so the number of pages asked for is also the number of wires in the
  // message.
  EXPECT_EQ(rest->lastFault(),
            "/api/2.0/vdn/virtualwires: " + std::to_string(pages) + " of 2500 virtual wires in 1.5 s");
  // There was no earlier good read, and the wires that did arrive are dropped with the failed one.
  EXPECT_EQ(vs->vxlanSegments(), 0u);
  EXPECT_EQ(session->sessionState(), kSessionConnected);
}

}  // namespace
}  // namespace VmwareVI::Rest
