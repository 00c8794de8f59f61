// The vCenter state machine on the simulated vCenter, with deterministic threads: session states and
// event-log messages, the inventory and its changes, neighbour data, and credentials kept out of sight.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/EventLog.h"
#include "platform/orb/Json.h"
#include "platform/orb/Trace.h"
#include "platform/vmwarevi/Factories.h"
#include "platform/vmwarevi/VmwareVISm.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "platform/vmwarevi/sim/TestCatalogue.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;
using Orb::Name;
using Orb::Ptr;

// The tests search whole texts for these as substrings, so neither may occur in ordinary message
// wording or in the scenario's names.
constexpr char kUser[] = "user-7f3e";
constexpr char kPassword[] = "pw-Secret-91c";

// One machine and three uplinks exist at the start. web-2 joins at 10 and the server stops
// answering at 20; tests take 25 as a moment within the outage and 60 as one after it. The two
// bridge MACs name the same switch in different notation, and vmnic2's neighbour gives none.
std::string const kScenario = std::string(R"({
  "vcenter": {"username": ")") +
                              kUser + R"(", "password": ")" + kPassword + R"("},
  "datacenters": [{"name": "DC",
    "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "dv-web", "vlan": 100}]}],
    "clusters": [{"name": "c1", "hosts": [{"name": "esx-1",
      "standardSwitches": [{"name": "vSwitch0", "portGroups": [{"name": "VM Network", "vlan": 10}]}],
      "pnics": [
        {"device": "vmnic0", "mac": "00:25:b5:00:00:01", "switch": "vSwitch0",
         "neighbour": {"protocols": ["lldp"], "bridgeMac": "02:00:00:00:00:01", "port": "Ethernet1"}},
        {"device": "vmnic1", "mac": "00:25:b5:00:00:02", "dvs": "dvs",
         "neighbour": {"deviceId": "leaf1", "bridgeMac": "02-00-00-00-00-01", "port": "Ethernet2"}},
        {"device": "vmnic2", "mac": "00:25:b5:00:00:03", "switch": "vSwitch0",
         "neighbour": {"protocols": ["cdp"], "deviceId": "other-sw", "port": "Ethernet3"}}]}]}]}],
  "vms": [{"name": "web-1", "host": "esx-1", "nics": [{"mac": "00:50:56:00:00:01", "portGroup": "dv-web"}]}],
  "timeline": [
    {"at": 10, "addVm": {"name": "web-2", "host": "esx-1",
                         "nics": [{"mac": "00:50:56:00:00:02", "portGroup": "VM Network"}]}},
    {"at": 20, "unreachable": 30}]
})";

// `states` listens to `session` and `file` supplies the URL the constructor uses, so the
// declaration order matters. `catalogue` is optional so that a test can take the message catalogue
// away in mid-run.
struct VmwareVISmTest : ::testing::Test {
  Sim::TestWorld world{true};
  std::optional<Sim::TestCatalogue> catalogue{std::in_place};
  Orb::LogRecorder log;
  Sim::TestScenarioFile file{kScenario};
  VI::Ptr vi{new VI("vi")};
  SessionStatus::Ptr session = sessionStatusFactory("UpdateSessionStatus");
  SoapStatus::Ptr soap = soapStatusFactory("UpdateSoapStatus");
  ViConfig::Ptr config{new ViConfig("viConfig")};
  Ptr<Sim::SessionLog> states{new Sim::SessionLog(session)};
  VmwareVISm::Ptr sm;
  SoapThread::Ptr thread;

  VmwareVISmTest() { configIs(file.url(), kUser, kPassword); }

  // Builds a new machine and thread on the same inventory and status objects. The login back-off
  // belongs to the machine, so it starts afresh here; a test of the back-off has to change
  // `config` directly instead.
  void configIs(std::string const& url, std::string const& user, std::string const& password) {
    config->urlIs(url);
    config->usernameIs(user);
    config->passwordIs(password);
    sm = vmwareVISmFactory(soap, session, "UpdateThread", config, vi, true);
    thread = soapThreadFactory(sm);
  }

  // Runs whatever is next in the queue, which is `request` as long as nothing was waiting before
  // it.
  void run(Ptr<WebServiceRequest const> const& request) {
    thread->addWebServiceRequest(request);
    ASSERT_TRUE(thread->runNextRequest());
  }
  void connect() { run(connectRequestFactory("ConnectRequest")); }
  // The check asks to block, but the deterministic worker cannot wait, so it takes what is due at
  // the current time and returns.
  void check() {
    auto const r = checkForUpdatesRequestFactory("CheckForUpdatesRequest");
    r->blockIs(true);
    run(r);
  }

  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (auto const& r : log.records()) out.push_back(r.name.stringValue() + ": " + r.text.stringValue());
    return out;
  }
};

TEST_F(VmwareVISmTest, ANewMachineStartsDisconnected) {
  // Puts a stale "connected" into the shared status, as a previous machine would leave it. The log
  // is cleared next, so that the single 0 expected below comes from building the new machine.
  session->sessionStateIs(kSessionConnected);
  states->states.clear();
  configIs(file.url(), kUser, kPassword);
  EXPECT_EQ(session->sessionState(), kSessionDown);
  EXPECT_EQ(states->states, std::vector<int>{0});
}

TEST_F(VmwareVISmTest, AConnectRequestMovesTheSessionStateAndSaysHowItWent) {
  struct Case {
    std::string url;
    std::string password;
    std::vector<int> states;
    std::string event;
  };
  // A refused login stops at 1. Where no server is reached the list is empty, because the state
  // was already 0 and does not change. The last case also shows the URL reported without its
  // "admin:pw@" part.
  Case const cases[] = {
      {file.url(),
       kPassword,
       {1, 2},
       "VMWAREVI_VCENTER_CONNECTED: GuestWatch agent successfully connected to vCenter " + file.url() + "."},
      {file.url(),
       "wrong",
       {1},
       "VMWAREVI_LOGIN_ERROR: Login to vCenter failed. login refused for user " + std::string(kUser) + " at " +
           file.url() +
           ": check username and password (see docs/real-vcenter.md): Cannot complete login due to an incorrect "
           "user name or password."},
      {"sim:/nonexistent.json",
       kPassword,
       {},
       "VMWAREVI_CONNECT_FAILED: Failed to connect to vCenter. sim:/nonexistent.json: /nonexistent.json: file: "
       "unable to open /nonexistent.json: No such file or directory"},
      {"https://admin:pw@vc.lab/sdk",
       kPassword,
       {},
       "VMWAREVI_CONNECT_FAILED: Failed to connect to vCenter. No backend for the URL https://vc.lab/sdk"},
  };
  for (auto const& c : cases) {
    // A recorder for each round sees that round's messages alone, so exactly one is expected
    // whatever the earlier cases raised.
    Orb::LogRecorder recorder;
    configIs(c.url, kUser, c.password);
    // Cleared after `configIs`, since building a machine can itself move the state: after the
    // first case it falls from 2 back to 0.
    states->states.clear();
    connect();
    EXPECT_EQ(states->states, c.states) << c.url << " " << c.password;
    ASSERT_EQ(recorder.records().size(), 1u) << c.url;
    EXPECT_EQ(recorder.records()[0].name.stringValue() + ": " + recorder.records()[0].text.stringValue(), c.event);
  }
}

// The update connection reads the inventory with its connect request; another one at its first check.
TEST_F(VmwareVISmTest, TheUpdateConnectionReadsEverythingAsSoonAsItHasLoggedIn) {
  struct Case {
    char const* name;
    bool readAtConnect;
  };
  for (auto const& c : {Case{"UpdateThread", true}, Case{"CdpThread", false}}) {
    // A fresh inventory for each name; otherwise the machine read in the first round would still
    // be counted in the second.
    vi = VI::Ptr(new VI("vi"));
    sm = vmwareVISmFactory(soap, session, c.name, config, vi, true);
    thread = soapThreadFactory(sm);
    connect();
    EXPECT_EQ(vi->initialSync(), c.readAtConnect) << c.name;
    EXPECT_EQ(vi->vms(), c.readAtConnect ? 1u : 0u) << c.name;
    check();
    EXPECT_TRUE(vi->initialSync()) << c.name;
    // Still one machine for the update connection, which had read it at its login: a later check
    // does not enter it twice.
    EXPECT_EQ(vi->vms(), 1u) << c.name;
  }
}

// A host query queued before any host was known asks for those the inventory holds when it runs.
TEST_F(VmwareVISmTest, AHostQueryAsksForTheHostsKnownWhenItRuns) {
  // This connection has its own status objects, so its login leaves the states of the fixture's
  // update connection alone, while both share `vi`.
  auto const cdp =
      vmwareVISmFactory(soapStatusFactory("soap"), sessionStatusFactory("session"), "CdpThread", config, vi, true);
  auto const cdpThread = soapThreadFactory(cdp);
  vi->intfToEsxMapIs("Ethernet1");
  cdpThread->addWebServiceRequest(connectRequestFactory("ConnectRequest"));
  auto const query = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
  query->queryAllHostsIs(true);
  query->bridgeMacAddrIs("02:00:00:00:00:01");
  cdpThread->addWebServiceRequest(query);
  // Runs the connect request and leaves the host query waiting, at a time when the inventory holds
  // no host.
  ASSERT_TRUE(cdpThread->runNextRequest());
  EXPECT_EQ(vi->esxHosts(), 0u);
  connect();  // the update connection reads the inventory
  check();
  ASSERT_TRUE(vi->esxHost("host-1"));
  // The query runs now that host-1 is known. Had its hosts been settled when it was queued, it
  // would have asked for none and the uplink below would have no peer.
  ASSERT_TRUE(cdpThread->runNextRequest());
  EXPECT_EQ(vi->esxHost("host-1")->pnic("vmnic0")->peerIntf(), "Ethernet1");
  EXPECT_EQ(vi->intfToEsxMap("Ethernet1")->hostRef(), "host-1");
}

TEST_F(VmwareVISmTest, ReadingEverythingSetsInitialSync) {
  // Notes how many machines the inventory holds at the moment `initialSync` is told. The 1
  // expected below means that the inventory is filled before the flag is set, so a listener may
  // read it at once.
  struct SyncWatch : VI::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::size_t vmsAtSync = 0;
    void onInitialSync() override { vmsAtSync = notifier()->vms(); }
  };
  Ptr<SyncWatch> watch(new SyncWatch(vi));
  connect();
  check();
  EXPECT_TRUE(vi->initialSync());
  EXPECT_TRUE(vi->connected());
  EXPECT_EQ(watch->vmsAtSync, 1u);
  EXPECT_EQ(vi->vm("vm-1")->vmName(), "web-1");
  EXPECT_EQ(vi->esxHost("host-1")->pnics(), 3u);
  EXPECT_EQ(vi->dvs("dvs-1")->dvsName(), "dvs");
  EXPECT_EQ(vi->portGroup("dvportgroup-1")->accessVlanId(), "100");
  EXPECT_EQ(vi->dcRefTodcName("datacenter-1"), "DC");
  // The connect request and the check make two: reading the inventory is part of the connect
  // request and does not count as one of its own.
  EXPECT_EQ(soap->requests(), 2u);
  EXPECT_EQ(soap->lastRequest(), "CheckForUpdatesRequest");
}

TEST_F(VmwareVISmTest, ABlockingCheckDeliversAScriptedChangeKeyByKey) {
  connect();
  check();
  // Records the name a machine has when its key is told, which shows whether it is filled before
  // or after. "all" would stand for a notification of the whole collection.
  struct VmKeys : VI::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::vector<std::string> seen;
    void onVm(Name const& k) override {
      seen.push_back(k.stringValue() + " '" + notifier()->vm(k)->vmName().stringValue() + "'");
    }
    void onVmorbImmediate() override { seen.push_back("all"); }
  };
  Ptr<VmKeys> keys(new VmKeys(vi));
  // Lets pending notifications run first, so that `clear()` drops them too and `seen` holds just
  // what the checks below bring.
  Orb::activityManager()->runUntilIdle();
  keys->seen.clear();
  check();  // nothing is due: the check gives up at once, as a deterministic worker cannot wait
  EXPECT_TRUE(keys->seen.empty());
  // web-2 is scripted for 10, so the change is due exactly now.
  Orb::activityManager()->advanceTo(10.0);
  check();
  // Entered empty, filled afterwards; no whole-collection notification.
  EXPECT_EQ(keys->seen, std::vector<std::string>{"vm-2 ''"});
  EXPECT_EQ(vi->vm("vm-2")->vmName(), "web-2");
  EXPECT_EQ(vi->vm("vm-2")->vnic("4000")->portGroup(), "VM Network");
  EXPECT_TRUE(vi->initialWaitForUpdate());
}

TEST_F(VmwareVISmTest, ALostConnectionIsAFaultAndTheNextConnectionReadsEverythingAgain) {
  connect();
  check();
  // 25 lies within the outage that starts at 20. No check has run since 0, so the inventory does
  // not know web-2 yet.
  Orb::activityManager()->advanceTo(25.0);
  states->states.clear();
  run(connectionStatusRequestFactory("ConnectionStatusRequest"));
  EXPECT_EQ(states->states, std::vector<int>{0});
  EXPECT_FALSE(vi->connected());
  connect();
  // One fault from the status check (CurrentTime) and one from the connect request
  // (RetrieveServiceContent). The second leaves the state at 0.
  EXPECT_EQ(soap->faults(), 2u);
  EXPECT_EQ(soap->lastFault(), "RetrieveServiceContent: No answer from vCenter sim:" + file.path());
  Orb::activityManager()->advanceTo(60.0);
  connect();
  check();
  EXPECT_TRUE(vi->connected());
  // web-2 was added at 10, under the session that was lost, so it can be here only because the new
  // connection read the inventory again.
  EXPECT_EQ(vi->vm("vm-2")->vmName(), "web-2");
  auto const e = events();
  // Connected, call failed, connect failed, connected again. The text of the first and last is
  // checked in the test of connect requests.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1], "VMWAREVI_RPC_FAULT: The RPC CurrentTime (No answer from vCenter sim:" + file.path() + ") failed.");
  EXPECT_EQ(e[2], "VMWAREVI_CONNECT_FAILED: Failed to connect to vCenter. No answer from vCenter sim:" + file.path());
}

TEST_F(VmwareVISmTest, TwoBlockingChecksWaitingDoTheSameWork) {
  auto const first = checkForUpdatesRequestFactory("CheckForUpdatesRequest");
  first->blockIs(true);
  auto const second = checkForUpdatesRequestFactory("CheckForUpdatesRequest");
  second->blockIs(true);
  // Left non-blocking, so it does other work than the two before it. Those merge into one, which
  // makes two waiting.
  auto const quick = checkForUpdatesRequestFactory("CheckForUpdatesRequest");
  thread->addWebServiceRequest(first);
  thread->addWebServiceRequest(second);
  thread->addWebServiceRequest(quick);
  EXPECT_EQ(thread->webServiceRequests(), 2u);
}

TEST_F(VmwareVISmTest, AHostQueryWaitingTakesInTheSameQueryAddedAgain) {
  // A query is told apart by its scope, host and bridge address; the cases below add one that is
  // equal and others that differ.
  auto const query = [](bool all, char const* host, char const* bridge) {
    auto const r = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
    r->queryAllHostsIs(all);
    r->hostRefIs(host);
    r->bridgeMacAddrIs(bridge);
    return r;
  };
  struct Case {
    char const* what;
    Ptr<UpdateHostNwInfoRequest> added;
    std::size_t waiting;
  };
  Case const cases[] = {{"the same", query(true, "", "02:00:00:00:00:01"), 1},
                        {"one host", query(false, "host-1", "02:00:00:00:00:01"), 2},
                        {"another bridge", query(true, "", "02:00:00:00:00:02"), 2}};
  for (auto const& c : cases) {
    thread->clearWebServiceRequests();
    thread->addWebServiceRequest(query(true, "", "02:00:00:00:00:01"));
    thread->addWebServiceRequest(c.added);
    EXPECT_EQ(thread->webServiceRequests(), c.waiting) << c.what;
  }
  // Once the waiting one ran, the same query queues again.
  thread->clearWebServiceRequests();
  // There is no session here, but the request still leaves the queue, and that is all this step
  // needs.
  run(query(true, "", "02:00:00:00:00:01"));
  thread->addWebServiceRequest(query(true, "", "02:00:00:00:00:01"));
  EXPECT_EQ(thread->webServiceRequests(), 1u);
}

TEST_F(VmwareVISmTest, TheHostQueryFillsNeighboursAfterTheInterfaceMap) {
  connect();
  check();
  // The entries are made before the query, which ties hosts to interfaces already in the map. The
  // loop at the end also looks up all three.
  for (char const* intf : {"Ethernet1", "Ethernet2", "Ethernet3"}) vi->intfToEsxMapIs(intf);
  // When a NIC's interface is told, its map entry and device id are in place.
  struct PnicWatch : Pnic::NotifieeConst {
    // Keeps its own reference to the inventory, because the notifier is the uplink and the
    // callback has to look up the interface map.
    PnicWatch(Pnic::PtrConst const& p, VI::PtrConst v) : NotifieeConst(p), vi(std::move(v)) {}
    VI::PtrConst vi;
    std::string seen;
    void onPeerIntf() override {
      seen = vi->intfToEsxMap(notifier()->peerIntf())->hostRef().stringValue() + " " +
             notifier()->peerDevId().stringValue();
    }
  };
  Ptr<PnicWatch> watch(new PnicWatch(vi->esxHost("host-1")->pnic("vmnic0"), vi));
  auto const query = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
  query->queryAllHostsIs(true);
  // The address of the switch whose interfaces are in the map. vmnic1's neighbour writes it with
  // dashes and still counts as the same.
  query->bridgeMacAddrIs("02:00:00:00:00:01");
  run(query);
  // The scenario gives vmnic0's neighbour no device id, so its bridge address stands in as one.
  EXPECT_EQ(watch->seen, "host-1 02:00:00:00:00:01");

  struct Case {
    char const* pnic;
    char const* peerIntf;
    char const* peerDevId;
    char const* mapHost;
    char const* mapNic;
  };
  // LLDP only; CDP's device id shown but the LLDP chassis (another MAC text) makes it this switch;
  // another switch's neighbour leaves its map entry alone.
  Case const cases[] = {{"vmnic0", "Ethernet1", "02:00:00:00:00:01", "host-1", "vmnic0"},
                        {"vmnic1", "Ethernet2", "leaf1", "host-1", "vmnic1"},
                        {"vmnic2", "Ethernet3", "other-sw", "", ""}};
  // vmnic2 shows both halves of the rule: the uplink gets its peer's interface and device id, yet
  // the entry for Ethernet3 stays blank because the neighbour is not this switch.
  for (auto const& c : cases) {
    auto const pnic = vi->esxHost("host-1")->pnic(c.pnic);
    EXPECT_EQ(pnic->peerIntf(), c.peerIntf) << c.pnic;
    EXPECT_EQ(pnic->peerDevId(), c.peerDevId) << c.pnic;
    auto const entry = vi->intfToEsxMap(c.peerIntf);
    EXPECT_EQ(entry->hostRef(), c.mapHost) << c.pnic;
    EXPECT_EQ(entry->vmnicKey(), c.mapNic) << c.pnic;
  }
}

TEST_F(VmwareVISmTest, WithoutTheCataloguesHandlesMessagesOnlyGoToTheTrace) {
  catalogue.reset();
  Orb::TraceCapture traces;
  // Must be on before the connect request, whose refused login produces the trace looked for. It
  // is turned off again before the checks, so a failed one cannot leave it on.
  Orb::traceSettingsIs("GuestWatch/6");
  configIs(file.url(), kUser, "wrong");
  connect();
  Orb::traceSettingsIs("");
  EXPECT_TRUE(log.records().empty());
  bool traced = false;
  for (auto const& r : traces.records())
    traced |= r.message.stringValue().find("VMWAREVI_LOGIN_ERROR: login refused for user") != std::string::npos;
  EXPECT_TRUE(traced);
}

TEST_F(VmwareVISmTest, CredentialsAppearInNoTraceMessageOrStatus) {
  std::vector<std::string> texts;
  // The lambda fills the local `texts` by reference, so the stream has to be removed before the
  // test ends; this is done below, before the list is read.
  Orb::traceCoverageStreamIs([&](Orb::TraceRecord const& r) { texts.push_back(r.message.stringValue()); });
  connect();
  check();
  Orb::activityManager()->advanceTo(25.0);
  run(connectionStatusRequestFactory("ConnectionStatusRequest"));
  // Together with the good login, the update check and the lost connection above, the refusal at
  // 60 covers the paths on which credentials might be quoted.
  configIs(file.url(), kUser, "wrong-pw-Secret-2");
  Orb::activityManager()->advanceTo(60.0);
  connect();
  Orb::traceCoverageStreamIs(nullptr);
  for (auto const& r : log.records()) texts.push_back(r.text.stringValue());
  texts.push_back(Orb::dumpJsonText(*soap));
  texts.push_back(Orb::dumpJsonText(*session));
  // Guards against an empty pass: the two status dumps are there in any case, so more than four
  // means that at least three traces or log messages were searched as well.
  ASSERT_GT(texts.size(), 4u);
  for (auto const& t : texts) {
    EXPECT_EQ(t.find(kPassword), std::string::npos) << t;
    EXPECT_EQ(t.find("wrong-pw-Secret-2"), std::string::npos) << t;
    // The user name only where a login was refused, so that the operator sees whose.
    if (t.find("login refused for user " + std::string(kUser) + " at ") == std::string::npos) {
      EXPECT_EQ(t.find(kUser), std::string::npos) << t;
    }
  }
  // The settings show their user name, never the password.
  EXPECT_EQ(Orb::dumpJsonText(*config).find("wrong-pw-Secret-2"), std::string::npos);
}

// Refused credentials reach vCenter again only after a back-off of 5 s doubling to 5 minutes; a poll driver
// asks for a connection every 30 s. Other credentials are tried at once.
TEST_F(VmwareVISmTest, ARefusedLoginIsTriedAgainAfterABackOffDoublingToFiveMinutes) {
  // A scenario without a timeline, since the clock runs to 1830 and the outage of the common one
  // would mix lost connections into the refusals.
  Sim::TestScenarioFile const steady(std::string(R"({"vcenter": {"username": ")") + kUser + R"(", "password": ")" +
                                     kPassword + R"("}})");
  configIs(steady.url(), kUser, "wrong");
  std::vector<double> logins;
  auto const poll = [&](double t) {
    Orb::activityManager()->advanceTo(t);
    std::size_t const before = log.records().size();
    connect();
    // A refusal sent by the server raises an event-log message, while a poll held back by the
    // back-off raises none, so a grown log marks a login that was really sent.
    if (log.records().size() > before) logins.push_back(t);
  };
  for (double t = 0; t <= 1800; t += 30) poll(t);
  // Each login comes at the first poll after the wait has passed. The refusal at 90 is the fourth,
  // with a wait of 40, so 130 is rounded up to the poll at 150. The next wait of 80 gives 230,
  // hence 240, and 160 gives 400, hence 420. From there 300 is the limit: 720, 1020 and so on.
  EXPECT_EQ(logins, (std::vector<double>{0, 30, 60, 90, 150, 240, 420, 720, 1020, 1320, 1620}));
  EXPECT_EQ(session->sessionState(), kSessionUp);
  // Polls held back count no fault either.
  EXPECT_EQ(soap->faults(), logins.size());

  // Changes the settings under the same machine, so its back-off is still running: after the
  // refusal at 1620 the old password would wait until 1920. The login at 1830 therefore goes
  // through because the password differs.
  config->passwordIs(kPassword);
  poll(1830);
  EXPECT_EQ(session->sessionState(), kSessionConnected) << "new credentials go at once";
}

// The answer to a query of every host read after the inventory's synchronisation tells that the uplinks
// are tied; an earlier one, or one of a single host, does not.
TEST_F(VmwareVISmTest, TheFirstQueryOfEveryHostAfterTheSynchronisationSetsInitialNetworkHints) {
  auto const query = [](bool all) {
    auto const r = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
    r->queryAllHostsIs(all);
    if (!all) r->hostRefIs("host-1");
    r->bridgeMacAddrIs("02:00:00:00:00:01");
    return r;
  };
  // A connection that reads the inventory at its first update check, not at its login.
  sm = vmwareVISmFactory(soap, session, "CdpThread", config, vi, true);
  thread = soapThreadFactory(sm);
  connect();
  // Logged in, but the inventory has not been read yet, so this answer must not set the flag
  // although it is for every host.
  run(query(true));
  EXPECT_FALSE(vi->initialNetworkHints()) << "before the synchronisation";
  check();
  ASSERT_TRUE(vi->initialSync());
  run(query(false));
  EXPECT_FALSE(vi->initialNetworkHints()) << "one host";
  vi->intfToEsxMapIs("Ethernet1");
  // Reads the map entry at the moment the flag is told. An empty host would mean that the flag was
  // set before the answer had been applied.
  struct Tied : VI::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::string hostAtHints;
    void onInitialNetworkHints() override {
      hostAtHints = notifier()->intfToEsxMap("Ethernet1")->hostRef().stringValue();
    }
  };
  Ptr<Tied> tied(new Tied(vi));
  // The first query that meets both conditions: it is for every host and runs after `initialSync`.
  run(query(true));
  EXPECT_TRUE(vi->initialNetworkHints());
  EXPECT_EQ(tied->hostAtHints, "host-1") << "told once the uplinks are tied";
}

}  // namespace
