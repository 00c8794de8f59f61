// The vShield state machine on the simulated manager, with deterministic threads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/vmwarevi/BackendRegistry.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareViTestOwner.h"
#include "platform/vmwarevi/VmwareVsSm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestCatalogue.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Orb::Ptr;

// The vShield login matches the one the fixture configures, so a test is logged in unless it
// changes the settings. The tests look entries up by the references the simulated manager gives
// them, such as virtualwire-1 for the segment "web".
std::string const kScenario = R"({
  "vcenter": {"username": "u", "password": "p"},
  "datacenters": [{"name": "DC",
    "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "wire-a"}, {"name": "wire-b"}]}],
    "clusters": [{"name": "cluster-a", "vxlanSwitch": "dvs"}]}],
  "vshield": {"username": "admin", "password": "default",
    "vniRanges": [{"name": "lab", "low": 5000, "high": 5999}],
    "networkScopes": [{"name": "tz-lab", "description": "Lab"}],
    "segments": [{"name": "web", "vni": 5001, "scope": "tz-lab", "portGroups": ["wire-a", "wire-b"]}]}
})";

using Sim::heartbeat;
using Sim::synchronize;

// The order of the members matters: owner comes before the model it publishes, session before the
// log that watches it, and file before the constructor asks for its URL.
struct VmwareVsSmTest : ::testing::Test {
  Sim::TestWorld world{true};
  Sim::TestScenarioFile file{kScenario};
  Ptr<VmwareViTest::Owner> owner{new VmwareViTest::Owner("status")};
  VS::Ptr vs = owner->vsIs("vs");
  SessionStatus::Ptr session = sessionStatusFactory("vShieldSessionStatus");
  RestStatus::Ptr rest = restStatusFactory("restStatus");
  VsConfig::Ptr config{new VsConfig("vsConfig")};
  Ptr<Sim::SessionLog> states{new Sim::SessionLog(session)};
  VmwareVsSm::Ptr sm;
  RestThread::Ptr thread;

  VmwareVsSmTest() { configIs(file.url(), "default"); }

  // Makes a new machine and thread on the same statuses, model and settings object, so no session
  // or back-off carries over. A test that wants to change the settings of a running machine sets
  // `config` directly instead.
  void configIs(std::string const& url, std::string const& password) {
    config->urlIs(url);
    config->usernameIs("admin");
    config->passwordIs(password);
    sm = vmwareVsSmFactory(rest, session, config, vs, true);
    thread = restThreadFactory(sm);
  }
  void run(Ptr<WebServiceRequest const> const& request) {
    thread->addWebServiceRequest(request);
    ASSERT_TRUE(thread->runNextRequest());
  }
};

// Each case sends two heartbeats. With the wrong password the second stays within the back-off and
// never reaches the manager, hence one fault; without a manager both try and both fail. The log
// holds changes of state, so Up appears once although it is set again.
TEST_F(VmwareVsSmTest, TheFirstRequestStartsTheSessionAndLogsIn) {
  struct Case {
    std::string url;
    char const* password;
    std::vector<int> states;
    Orb::U32 faults;
  };
  Sim::TestScenarioFile noManager(R"({"vcenter": {"username": "u", "password": "p"}})");
  // A login that found no manager is tried again by the next request; a refused one waits for its back-off.
  Case const cases[] = {
      {file.url(), "default", {1, 2}, 0}, {file.url(), "wrong", {1}, 1}, {noManager.url(), "default", {1}, 2}};
  for (auto const& c : cases) {
    // The statuses are shared by the cases. The state goes down before the log is cleared, so that
    // this change is not counted to the case.
    session->sessionStateIs(kSessionDown);
    rest->faultsIs(0);
    states->states.clear();
    configIs(c.url, c.password);
    run(heartbeat());
    run(heartbeat());
    EXPECT_EQ(states->states, c.states) << c.url << " " << c.password;
    EXPECT_EQ(rest->faults(), c.faults) << c.url << " " << c.password;
  }
}

// The factory reports the manager as unreachable, which leaves no session and starts no back-off.
// Each heartbeat therefore asks for a backend again, and the second one shows the changed
// settings.
TEST_F(VmwareVsSmTest, TheBackendIsMadeWithTheTlsSettingsOfTheConfiguration) {
  std::vector<TlsSettings> made;
  vsBackendFactoryIs("tls-probe",
                     [&](std::string const&, TlsSettings const& tls) -> Result<std::unique_ptr<VsBackend>> {
                       made.push_back(tls);
                       return Fault{Fault::Kind::unreachable, "Connect", "probe"};
                     });
  configIs("tls-probe://manager", "default");
  config->caFileIs("/etc/ca.pem");
  run(heartbeat());
  config->caFileIs("");
  config->insecureSkipVerifyIs(true);
  run(heartbeat());
  // The factory refers to the local `made`, so it is taken out before the test can end, which a
  // failed ASSERT below would do early.
  vsBackendFactoryIs("tls-probe", nullptr);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].caFile, "/etc/ca.pem");
  EXPECT_FALSE(made[0].skipVerification);
  EXPECT_EQ(made[1].caFile, "");
  EXPECT_TRUE(made[1].skipVerification);
}

// The second heartbeat merges into the first and the synchronisation stays apart, so two of the
// three requests are left waiting.
TEST_F(VmwareVsSmTest, HeartbeatsWaitingDoTheSameWork) {
  thread->addWebServiceRequest(heartbeat());
  thread->addWebServiceRequest(heartbeat());
  thread->addWebServiceRequest(synchronize());
  EXPECT_EQ(thread->webServiceRequests(), 2u);
}

// The scenario's names arrive as display names, while entries refer to each other by the manager's
// references: the segment's scope "tz-lab" is vdnscope-1, and its two port groups are
// dvportgroup-1 and dvportgroup-2.
TEST_F(VmwareVsSmTest, ASynchronisationFillsTheModel) {
  run(synchronize());
  EXPECT_EQ(session->sessionState(), kSessionConnected);
  auto const cluster = vs->cluster("domain-c1");
  ASSERT_TRUE(cluster);
  EXPECT_EQ(cluster->displayName(), "cluster-a");
  EXPECT_EQ(cluster->dvsRef(), "dvs-1");
  EXPECT_EQ(vs->networkScope("vdnscope-1")->desc(), "Lab");
  EXPECT_EQ(vs->vniRange("1")->high(), 5999u);
  auto const segment = vs->vxlanSegment("virtualwire-1");
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->vni(), 5001u);
  EXPECT_EQ(segment->networkScope(), "vdnscope-1");
  EXPECT_TRUE(segment->dvsPortGroup("dvportgroup-1"));
  EXPECT_TRUE(segment->dvsPortGroup("dvportgroup-2"));
  EXPECT_EQ(rest->lastRequest(), "Sychronize");
}

// The failed read posts a fault and no configuration, so the model stays empty. The manager did
// answer, and the session stays connected.
TEST_F(VmwareVsSmTest, AResourceTheManagerDoesNotServeFailsTheBatch) {
  run(synchronize("/api/2.0/vdn/scope"));
  EXPECT_EQ(rest->faults(), 1u);
  EXPECT_EQ(rest->lastFault(), "/api/2.0/vdn/scope: 404 Not Found");
  EXPECT_EQ(vs->clusters(), 0u);
  EXPECT_EQ(session->sessionState(), kSessionConnected);
}

// The machine gets a locator here, which the fixture's own machine lacks; without one it would go
// on filling the model it was given.
TEST_F(VmwareVsSmTest, AfterTheOwnerReplacesTheModelTheNewOneIsFilled) {
  sm = vmwareVsSmFactory(rest, session, config, vs, true, [](Orb::Entity const& o) {
    auto const* publisher = dynamic_cast<VmwareViTest::Owner const*>(&o);
    return publisher ? publisher->vs() : VS::Ptr();
  });
  thread = restThreadFactory(sm);
  run(synchronize());
  VS::Ptr const old = vs;
  owner->vsDel();
  VS::Ptr const published = owner->vsIs("vs");
  // The old model is emptied by hand, so that a second synchronisation still going to it would
  // show as one segment instead of none.
  old->vxlanSegmentDel("virtualwire-1");
  run(synchronize());
  EXPECT_EQ(published->vxlanSegments(), 1u);
  EXPECT_EQ(old->vxlanSegments(), 0u);
  EXPECT_EQ(sm->vs(), published);
}

// A manager on the "probe" scheme that records every login with the settings it came with and refuses the
// password "wrong".
struct ProbeManager {
  struct Login {
    double at;
    std::string url, username, password;
    TlsSettings tls;
  };
  // Accepts all but the password "wrong". A read succeeds without setting a collection, which
  // leaves the model as it is.
  struct Backend : VsBackend {
    Backend(ProbeManager& m, std::string u, TlsSettings t) : manager(m), url(std::move(u)), tls(std::move(t)) {}
    Outcome login(std::string const& username, std::string const& password) override {
      manager.logins.push_back({Orb::now(), url, username, password, tls});
      if (password == "wrong") return Fault{Fault::Kind::notAuthenticated, "Login", "HTTP 401"};
      return std::nullopt;
    }
    Outcome heartbeat() override { return std::nullopt; }
    Outcome read(VsDataType, std::string const&, Data::VsConfiguration&) override { return std::nullopt; }
    ProbeManager& manager;
    std::string url;
    TlsSettings tls;
  };
  // The factory captures `this` and stays registered for its scheme until the destructor takes it
  // out, so that no later test calls into a destroyed manager.
  ProbeManager() {
    vsBackendFactoryIs("probe", [this](std::string const& url, TlsSettings const& tls) {
      return Result<std::unique_ptr<VsBackend>>(std::make_unique<Backend>(*this, url, tls));
    });
  }
  ~ProbeManager() { vsBackendFactoryIs("probe", nullptr); }
  std::vector<Login> logins;
};

// `logins` is the total after each step, and the changes add up from step to step: five of them
// after the first login make six, and a step that changes nothing keeps the count.
TEST_F(VmwareVsSmTest, ASettingsChangeEndsTheSessionAndTheNextRequestLogsInWithTheNewSettings) {
  ProbeManager manager;
  configIs("probe://manager-a", "default");
  struct Step {
    char const* what;
    std::function<void(VsConfig&)> change;
    std::size_t logins;
  };
  Step const steps[] = {
      {"first request", [](VsConfig&) {}, 1},
      {"nothing changed", [](VsConfig&) {}, 1},
      {"CA file", [](VsConfig& c) { c.caFileIs("/etc/ca.pem"); }, 2},
      {"verification off", [](VsConfig& c) { c.insecureSkipVerifyIs(true); }, 3},
      {"another manager", [](VsConfig& c) { c.urlIs("probe://manager-b"); }, 4},
      {"another user", [](VsConfig& c) { c.usernameIs("operator"); }, 5},
      {"another password", [](VsConfig& c) { c.passwordIs("other"); }, 6},
      {"nothing changed", [](VsConfig&) {}, 6},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(*config);
    run(heartbeat());
    // Fatal on purpose: the next line needs at least one login to look at.
    ASSERT_EQ(manager.logins.size(), step.logins);
    ProbeManager::Login const& last = manager.logins.back();
    EXPECT_EQ(last.url, config->url());
    EXPECT_EQ(last.username, config->username());
    EXPECT_EQ(last.password, config->password());
    EXPECT_EQ(last.tls, (TlsSettings{config->caFile(), config->insecureSkipVerify()}));
    EXPECT_EQ(session->sessionState(), kSessionConnected);
  }
  // The session is still connected when this login starts, and only the refusal moves it back to
  // Up.
  config->passwordIs("wrong");
  run(heartbeat());
  EXPECT_EQ(session->sessionState(), kSessionUp) << "a refused password is no session";
}

// A manager may lock an account after a few refused logins: refused credentials go to it again after 5 s,
// then 10, 20... up to 5 minutes, and its message is written at most once a minute. New settings are tried
// at once. A heartbeat comes every 5 s.
TEST_F(VmwareVsSmTest, ARefusedLoginIsTriedAgainAfterABackOffDoublingToFiveMinutes) {
  Sim::TestCatalogue catalogue;
  Orb::LogRecorder log;
  ProbeManager manager;
  configIs("probe://manager", "wrong");
  std::vector<double> logins, messages;
  // Moves the clock to `t`, sends one heartbeat and notes `t` if it brought a login or a message.
  auto const beat = [&](double t) {
    Orb::activityManager()->advanceTo(t);
    std::size_t const before = manager.logins.size(), logged = log.records().size();
    run(heartbeat());
    if (manager.logins.size() > before) logins.push_back(t);
    if (log.records().size() > logged) messages.push_back(t);
  };
  for (double t = 0; t <= 1800; t += 5) beat(t);
  // The waits are 5, 10, 20, 40, 80 and 160 s, which leads from 0 to 315. Doubling again would
  // give 320 s, but the limit of 300 holds from there on: 615, 915 and so forth. The login after
  // 1515 would be due at 1815, past the end of the loop.
  EXPECT_EQ(logins, (std::vector<double>{0, 5, 15, 35, 75, 155, 315, 615, 915, 1215, 1515}));
  // The message at 0 silences the refusals at 5, 15 and 35, which fall within its minute. From 75
  // on, logins are at least 80 s apart, so each one is reported.
  EXPECT_EQ(messages, (std::vector<double>{0, 75, 155, 315, 615, 915, 1215, 1515}));
  ASSERT_FALSE(log.records().empty());
  EXPECT_EQ(log.records()[0].text,
            "The RPC Login (login refused for user admin at probe://manager: check username and password (see "
            "docs/real-vshield.md): HTTP 401) failed.");
  EXPECT_EQ(session->sessionState(), kSessionUp);

  logins.clear();
  config->passwordIs("right");
  // The refused password would have to wait until 1815; the back-off holds for those credentials
  // only.
  beat(1805);
  EXPECT_EQ(logins, std::vector<double>{1805}) << "new settings go at once";
  EXPECT_EQ(session->sessionState(), kSessionConnected);
  config->passwordIs("wrong");
  for (double t = 1810; t <= 1840; t += 5) beat(t);
  // The login at 1805 cleared the back-off, so "wrong" goes out at 1810 without waiting for 1815.
  // Its waits begin at 5 and 10 s again, and the following one, 20 s, ends at 1845, after the last
  // beat.
  EXPECT_EQ(logins, (std::vector<double>{1805, 1810, 1815, 1825})) << "the back-off starts afresh";
}

// The job took its credentials when the request was queued, so it still logs in to the first
// manager and reads from it. The read is dropped on the loop thread, where its credentials no
// longer match the settings, before its first slice.
TEST_F(VmwareVsSmTest, WhatWasReadWithEarlierSettingsDoesNotFillTheModel) {
  thread->addWebServiceRequest(synchronize());
  config->urlIs("sim:/another-manager.json");
  ASSERT_TRUE(thread->runNextRequest());
  EXPECT_EQ(session->sessionState(), kSessionConnected) << "read with the settings it was queued with";
  EXPECT_EQ(vs->vxlanSegments(), 0u);
  EXPECT_EQ(vs->clusters(), 0u);
}

// A read larger than a turn's share is applied a share per turn of the loop, whatever else the loop runs
// between; a second read meanwhile takes over, one share per turn still.
TEST_F(VmwareVsSmTest, ALargeReadIsAppliedAShareATurnOfTheLoop) {
  // All segments share one VNI, which does no harm to the count: the model tells entries apart by
  // key.
  std::string segments;
  for (int i = 0; i < 1200; ++i)
    segments += std::string(i ? ", " : "") + R"({"name": "seg-)" + std::to_string(i) +
                R"(", "vni": 5000, "scope": "tz-lab", "portGroups": ["wire-a"]})";
  Sim::TestScenarioFile large(R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "wire-a"}]}],
                     "clusters": [{"name": "cluster-a", "vxlanSwitch": "dvs"}]}],
    "vshield": {"username": "admin", "password": "default", "vniRanges": [{"name": "lab", "low": 5000, "high": 5999}],
                "networkScopes": [{"name": "tz-lab"}], "segments": [)" +
                              segments + "]}}");
  configIs(large.url(), "default");
  run(synchronize());
  // The cluster, scope and segment range, then segments.
  std::size_t const share = VmwareVsSm::kApplyChanges - 3;
  // The first turn's 100 changes are the cluster, the scope, the range and 97 segments.
  EXPECT_EQ(vs->vxlanSegments(), share);
  // A turn is already posted, so the second read only replaces the first and waits for it; the
  // count does not move.
  run(synchronize());
  EXPECT_EQ(vs->vxlanSegments(), share);
  std::vector<std::size_t> seen, shares;
  while (Orb::activityManager()->runOnce(0)) seen.push_back(vs->vxlanSegments());
  // The second read begins again: its first turn brings nothing new.
  for (std::size_t n = share; n < 1200; n += VmwareVsSm::kApplyChanges) shares.push_back(n);
  // The read takes 1203 changes: twelve turns of 100 reach 1197 segments, and a thirteenth brings
  // the last three.
  shares.push_back(1200);
  EXPECT_EQ(seen, shares);

  // Settings changed before a read is applied whole: the rest of it is not applied.
  vs->vxlanSegmentDelAll();
  // The first slice is applied within this call, before the password changes, and puts 97 segments
  // back.
  run(synchronize());
  config->passwordIs("other");
  // The waiting turn finds other credentials, drops the read and posts no further turn, so the
  // loop runs dry.
  while (Orb::activityManager()->runOnce(0)) {
  }
  EXPECT_EQ(vs->vxlanSegments(), share);
}

}  // namespace
