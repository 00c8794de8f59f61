// The vCenter state machine on the SOAP backend against the vCenter simulator, over verified TLS:
// skipped when the simulator's binaries are not built.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/vmwarevi/soap/TestSession.h"
#include "platform/vmwarevi/soap/TestVcsim.h"

namespace VmwareVI::Soap {
namespace {

using SoapTest::escaped;
using SoapTest::kPassword;
using SoapTest::kUser;
using SoapTest::lines;
using SoapTest::Vcsim;

// Compares what the session has read from a running vCenter simulator with what the simulator's
// control tool and a separate plain client report. The suite shares one certificate, while each
// test starts its own simulator and session, so changes made in one test are not seen in another.
// A test usually connects and synchronizes, changes something through control(), and then checks
// for updates until the inventory shows it. Others stop or restart the simulator, or change the
// login and TLS settings.
std::string const kChassis = "02:00:00:00:00:01";

// Everything after the last slash. Without one, rfind gives npos, npos + 1 wraps to 0, and the
// whole string is returned.
std::string baseName(std::string const& path) { return path.substr(path.rfind('/') + 1); }

// SetUpTestSuite makes the certificate once, SetUp starts a simulator with it, and the helpers
// work on that pair of simulator and session.
class SoapSimSessionTest : public ::testing::Test {
 protected:
  // Without the simulator or openssl the pointer stays null, which SetUp takes as a reason to
  // skip; nothing fails here.
  static void SetUpTestSuite() {
    if (!SoapTest::vcsimPath().empty() && ::access("/usr/bin/openssl", X_OK) == 0)
      certificate_ = new SoapTest::TestCertificate;
  }
  static void TearDownTestSuite() {
    delete certificate_;
    certificate_ = nullptr;
  }

  // GTEST_SKIP leaves SetUp at once and the test's body is not run, so the tests can rely on sim_
  // being set.
  void SetUp() override {
    if (SoapTest::vcsimPath().empty() || SoapTest::vcctlPath().empty() || !certificate_)
      GTEST_SKIP() << "vcsim/vcctl (or openssl) not found: build them into " GW_VCSIM_DIR
                      " with vcsim's build.sh, or set VCSIM_BIN and VCCTL_BIN";
    std::vector<std::string> args{"-neighbors", "-unique-macs", "-switch-chassis", kChassis,
                                  "-username",  kUser,          "-password",       kPassword};
    for (auto const& a : certificate_->vcsimArgs()) args.push_back(a);
    sim_ = std::make_unique<Vcsim>(args);
    // The certificate is its own CA file here and verification stays on, so the tests that keep
    // this configuration go through a real TLS check.
    s_.configIs(sim_->url(), kUser, kPassword, TlsSettings{certificate_->certificate(), false});
  }

  // User and password are escaped one by one and joined afterwards, so the colon between them is
  // the separator.
  std::string control(std::vector<std::string> const& args) const {
    return sim_->control(args, escaped(kUser) + ":" + escaped(kPassword));
  }

  // ASSERT macros need a void function, and a failure returns from this helper only. The connect
  // logs in, and after the check the inventory has to be complete.
  void connectAndSync() {
    ASSERT_TRUE(s_.connect());
    ASSERT_EQ(s_.session->sessionState(), kSessionConnected) << s_.soap->lastFault();
    ASSERT_TRUE(s_.check());
    ASSERT_TRUE(s_.vi->initialSync()) << s_.soap->lastFault();
  }

  // Checks for updates until `done` holds, a few times at most (the simulator gathers changes for a
  // quarter of a second before it answers).
  bool checkUntil(std::function<bool()> const& done) {
    // `done` is asked before each check, so no request is made when it already holds, and once
    // more after the eighth.
    for (int i = 0; i < 8 && !done(); ++i) s_.check();
    return done();
  }

  // The simulator's objects of one managed type, as the plain client reads them: reference -> name.
  std::map<std::string, std::string> simulatorObjects(std::string const& type) const {
    // Uses a client with a login, view and filter of its own, so the result does not depend on the
    // session under test. If a step fails the map is empty, which a caller has to tell apart from
    // a type without objects.
    VimClientConfig c;
    c.url = sim_->url();
    c.http.caFile = certificate_->certificate();
    VimClient client(c);
    std::map<std::string, std::string> out;
    if (!client.login(kUser, kPassword)) return out;
    auto view = client.createInventoryView();
    if (!view || !client.createInventoryFilter(view.value())) return out;
    // The empty version asks for the full state in one answer.
    auto updates = client.waitForUpdatesEx("", 5);
    if (!updates) return out;
    for (auto const& o : updates->objects) {
      if (o.obj.type != type) continue;
      // Only objects that bring a name are listed. std::get throws if the name's value were not a
      // string.
      for (auto const& change : o.changeSet)
        if (change.property == Property::name) out[o.obj.value] = std::get<std::string>(change.value);
    }
    return out;
  }

  // Static because it outlives the single tests: made before the first one and deleted after the
  // last.
  static SoapTest::TestCertificate* certificate_;
  SoapTest::TestSession s_;
  std::unique_ptr<Vcsim> sim_;
};

SoapTest::TestCertificate* SoapSimSessionTest::certificate_ = nullptr;

TEST_F(SoapSimSessionTest, TheFirstCheckBringsEveryObjectOfTheSimulator) {
  connectAndSync();
  EXPECT_TRUE(s_.vi->connected());
  auto const vms = lines(control({"ls"}));       // path, ref, host, power state, MACs
  auto const hosts = lines(control({"hosts"}));  // path, ref
  ASSERT_FALSE(vms.empty());
  ASSERT_FALSE(hosts.empty());

  // Equal counts together with finding each listed host mean there is neither a missing nor an
  // extra entry. The VMs, switches and port groups are compared in the same way.
  EXPECT_EQ(s_.vi->esxHosts(), hosts.size());
  for (auto const& h : hosts) {
    auto const host = s_.vi->esxHost(Orb::Name(h.at(1)));
    ASSERT_TRUE(host) << h.at(1);
    EXPECT_EQ(host->hostName(), baseName(h.at(0)));
    EXPECT_EQ(s_.vi->dcRefTodcName(host->dcRef()), "DC0") << h.at(1);
    EXPECT_GT(host->pnics(), 0u) << h.at(1);
    // Vendor and model: those of the host's PCI device the NIC sits on.
    for (auto nic = host->pnicIteratorConst(); nic; ++nic) {
      EXPECT_EQ(nic->vendor(), "VMware Inc.") << h.at(1) << " " << nic->name();
      EXPECT_EQ(nic->model(), "vmxnet3 Virtual Ethernet Controller") << h.at(1) << " " << nic->name();
    }
    EXPECT_FALSE(host->networkId().empty()) << h.at(1);
  }
  EXPECT_EQ(s_.vi->vms(), vms.size());
  for (auto const& v : vms) {
    auto const vm = s_.vi->vm(Orb::Name(v.at(1)));
    ASSERT_TRUE(vm) << v.at(1);
    EXPECT_EQ(vm->vmName(), baseName(v.at(0)));
    EXPECT_EQ(vm->hostRef(), v.at(2));
    // The VM's own data holds the reference of its host; the name must be the one stored in that
    // host's entry.
    EXPECT_EQ(vm->hostName(), s_.vi->esxHost(Orb::Name(v.at(2)))->hostName());
    EXPECT_EQ(vm->powerState(), v.at(3) == "poweredOn");
    // The columns from the fifth on are MACs, and a VM without cards leaves both sets empty. Sets
    // are used because the order of the cards is of no interest. The at(3) above has already made
    // sure that the row has four columns.
    std::set<std::string> macs(v.begin() + 4, v.end()), seen;
    for (auto it = vm->vnicIteratorConst(); it; ++it) seen.insert(it.value()->macAddress().stringValue());
    EXPECT_EQ(seen, macs) << v.at(1);
  }
  // The control tool's lists used above cover VMs and hosts, so switches and port groups are
  // compared with what the plain client reads.
  auto const switches = simulatorObjects("DistributedVirtualSwitch");
  ASSERT_FALSE(switches.empty());
  EXPECT_EQ(s_.vi->dvss(), switches.size());
  for (auto const& [ref, name] : switches) {
    ASSERT_TRUE(s_.vi->dvs(Orb::Name(ref))) << ref;
    EXPECT_EQ(s_.vi->dvs(Orb::Name(ref))->dvsName(), name);
  }
  auto const portGroups = simulatorObjects("DistributedVirtualPortgroup");
  EXPECT_EQ(s_.vi->portGroups(), portGroups.size());
  for (auto const& [ref, name] : portGroups) {
    ASSERT_TRUE(s_.vi->portGroup(Orb::Name(ref))) << ref;
    EXPECT_EQ(s_.vi->portGroup(Orb::Name(ref))->pgName(), name);
    EXPECT_FALSE(s_.vi->portGroup(Orb::Name(ref))->switchRef().empty());
  }
}

TEST_F(SoapSimSessionTest, ChangesMadeWithTheControlToolArriveKeyByKey) {
  connectAndSync();
  auto const vms = lines(control({"ls"}));
  auto const hosts = lines(control({"hosts"}));
  // A powered-on VM of the cluster, and another host of its cluster to move it to.
  auto const vm = *std::ranges::find_if(
      vms, [](auto const& w) { return w[0].find("_C0_") != std::string::npos && w[3] == "poweredOn"; });
  // Column 2 of the VM's row is its present host. Leaving that one out makes the migration a real
  // change of host.
  auto const target = *std::ranges::find_if(
      hosts, [&](auto const& w) { return w[0].find("/DC0_C0/") != std::string::npos && w[1] != vm[2]; });
  Vm::PtrConst const entry = s_.vi->vm(Orb::Name(vm[1]));
  ASSERT_TRUE(entry);
  struct Seen : Vm::NotifieeConst {
    using NotifieeConst::NotifieeConst;
    std::vector<std::string> changes;
    void onPowerState() override { changes.push_back("powerState"); }
    void onHostRef() override { changes.push_back("hostRef"); }
    void onHostName() override { changes.push_back("hostName"); }
  };
  // Attached after the synchronization, so the list starts empty and holds nothing but the changes
  // made below.
  Orb::Ptr<Seen> seen(new Seen(entry));

  control({"power.off", baseName(vm[0])});
  EXPECT_TRUE(checkUntil([&] { return !entry->powerState(); }));
  EXPECT_EQ(seen->changes, std::vector<std::string>{"powerState"});

  control({"migrate", baseName(vm[0]), baseName(target[0])});
  EXPECT_TRUE(checkUntil([&] { return entry->hostRef() == target[1]; }));
  EXPECT_EQ(entry->hostName(), baseName(target[0]));
  // The same entry throughout: changed field by field, never replaced.
  EXPECT_EQ(s_.vi->vm(Orb::Name(vm[1])), entry);
  // The list was not cleared after the power-off, so it shows the whole course: one notification
  // for each property that changed, and the host's name after its reference.
  EXPECT_EQ(seen->changes, (std::vector<std::string>{"powerState", "hostRef", "hostName"}));

  control({"dvpg.add", "DVS0", "gw-test-pg", "77"});
  // Searches by name because the reference is given by the simulator and not known beforehand.
  // Null means that the port group has not arrived yet.
  auto const added = [&]() -> PortGroup::PtrConst {
    for (auto it = s_.vi->portGroupIteratorConst(); it; ++it)
      if (it.value()->pgName() == "gw-test-pg") return it.value();
    return nullptr;
  };
  ASSERT_TRUE(checkUntil([&] { return bool(added()); }));
  EXPECT_EQ(added()->accessVlanId(), "77");

  control({"destroy", baseName(vm[0])});
  EXPECT_TRUE(checkUntil([&] { return !s_.vi->vm(Orb::Name(vm[1])); }));
}

// A card given another MAC with the control tool: the MAC arrives with a new configuration id, so that the
// card is placed again; every other card keeps its id.
TEST_F(SoapSimSessionTest, ACardGivenAnotherMacGetsANewConfigId) {
  connectAndSync();
  auto const vms = lines(control({"ls"}));
  // Four columns are always expected in a row, so more than four means at least one MAC.
  auto const listed = *std::ranges::find_if(vms, [](auto const& w) { return w.size() > 4; });  // with a card
  // Keeps the card objects themselves with their ids, not their MACs, because the MAC is what
  // changes.
  std::vector<std::pair<Vnic::PtrConst, std::uint32_t>> before;
  for (auto vm = s_.vi->vmIteratorConst(); vm; ++vm)
    for (auto it = vm->vnicIteratorConst(); it; ++it) before.emplace_back(it.value(), it->configId());
  std::string const mac = "00:50:56:3f:00:99";
  control({"mac.set", baseName(listed[0]), mac});
  auto const card = [&]() -> Vnic::PtrConst {
    for (auto it = s_.vi->vm(Orb::Name(listed[1]))->vnicIteratorConst(); it; ++it)
      if (it->macAddress() == mac) return it.value();
    return nullptr;
  };
  ASSERT_TRUE(checkUntil([&] { return bool(card()); }));
  // Compares pointers: the card with the new MAC must be an object that existed before, changed in
  // place rather than replaced.
  ASSERT_TRUE(std::ranges::count(before, card(), &decltype(before)::value_type::first));  // the same card
  // Covers the cards of every VM, so a configuration id renewed for the wrong card is noticed as
  // well.
  for (auto const& [vnic, configId] : before) {
    if (vnic == card())
      EXPECT_NE(vnic->configId(), configId);
    else
      EXPECT_EQ(vnic->configId(), configId) << vnic->macAddress();
  }
}

TEST_F(SoapSimSessionTest, NeighboursNameThisSwitchAndItsPorts) {
  connectAndSync();
  // Hosts sorted by name; host i's NIC j is on port i*4+j+1.
  std::vector<std::pair<std::string, std::string>> hosts;  // name, key
  for (auto it = s_.vi->esxHostIteratorConst(); it; ++it)
    hosts.emplace_back(it.value()->hostName().stringValue(), it.key().stringValue());
  // Pairs sort by their first member, the name. The order decides which ports a host is expected
  // on, so it must be the one the simulator uses.
  std::ranges::sort(hosts);
  // Four ports for each host: with two hosts, Ethernet1/1 to Ethernet1/8. The entries are made
  // first, and the answers then fill in host and NIC.
  for (std::size_t port = 1; port <= hosts.size() * 4; ++port)
    s_.vi->intfToEsxMapIs("Ethernet1/" + std::to_string(port));
  // The agent asks on its first connection, which never reads the inventory the update connection fills.
  auto const first = vmwareVISmFactory(soapStatusFactory("SoapStatus"), sessionStatusFactory("CdpSessionStatus"),
                                       "CdpThread", s_.config, s_.vi, false);
  auto const thread = soapThreadFactory(first);
  auto const request = updateHostNwInfoRequestFactory("UpdateHostNwInfoRequest");
  request->queryAllHostsIs(true);
  request->bridgeMacAddrIs(kChassis);
  // Order matters: the first request logs this connection in, and the query for the neighbours
  // needs that login.
  for (auto const& r : {Orb::Ptr<WebServiceRequest const>(connectRequestFactory("ConnectRequest")),
                        Orb::Ptr<WebServiceRequest const>(request)}) {
    thread->addWebServiceRequest(r);
    ASSERT_TRUE(thread->runNextRequest());
  }
  // Counted so that the test cannot pass with hosts that have no NICs, where the inner loop would
  // check nothing.
  std::size_t nics = 0;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    auto const host = s_.vi->esxHost(Orb::Name(hosts[i].second));
    for (auto it = host->pnicIteratorConst(); it; ++it, ++nics) {
      Pnic const& nic = *it.value();
      // For the second host, i = 1, and its NIC 2 this is 1 * 4 + 2 + 1 = 7, so Ethernet1/7.
      std::string const port = "Ethernet1/" + std::to_string(i * 4 + nic.pnicId() + 1);
      EXPECT_EQ(nic.peerDevId(), kChassis) << hosts[i].first << " " << it.key();
      EXPECT_EQ(nic.peerIntf(), port) << hosts[i].first << " " << it.key();
      EXPECT_EQ(nic.peerSysName(), "tor-sw1");
      auto const entry = s_.vi->intfToEsxMap(Orb::Name(port));
      EXPECT_EQ(entry->hostRef(), hosts[i].second) << port;
      EXPECT_EQ(entry->vmnicKey(), it.key().stringValue()) << port;
    }
  }
  EXPECT_GT(nics, 0u);
}

TEST_F(SoapSimSessionTest, AWrongPasswordIsRefused) {
  // Replaces the configuration from SetUp before the first connect, with the password as the only
  // difference.
  s_.configIs(sim_->url(), kUser, kPassword + "x", TlsSettings{certificate_->certificate(), false});
  ASSERT_TRUE(s_.connect());
  // The simulator was reached and its certificate accepted, so the session gets to state 1 but not
  // to 2.
  EXPECT_EQ(s_.states->states, (std::vector<int>{1}));
  auto const events = s_.newEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("VMWAREVI_LOGIN_ERROR: Login to vCenter failed. login refused for user " +
                                std::string(kUser) + " at " + sim_->url() + ": check username and password",
                            0),
            0u)
      << events[0];
  EXPECT_NE(events[0].find("fault InvalidLogin"), std::string::npos) << events[0];
}

TEST_F(SoapSimSessionTest, TheCertificateIsVerifiedUnlessTheSessionSaysOtherwise) {
  // The settings flat, not as a TlsSettings: GCC 12's release build takes the nested braces as leaving
  // the table's strings unmade.
  struct Case {
    std::string name;
    std::string caFile;
    bool skipVerification;
    int state;
    std::string event;
  };
  // The certificate is made for these tests, so the system store does not know it and the first
  // case has to fail. With verification off the connect succeeds, but a warning must be logged.
  Case const cases[] = {
      {"system store", "", false, kSessionDown,
       "VMWAREVI_CONNECT_FAILED: Failed to connect to vCenter. certificate not trusted: set caFile, see "
       "docs/real-vcenter.md (" +
           sim_->url() + ": TLS failure"},
      {"CA file", certificate_->certificate(), false, kSessionConnected, "VMWAREVI_VCENTER_CONNECTED"},
      {"verification off", "", true, kSessionConnected,
       "VMWAREVI_TLS_UNVERIFIED: The TLS certificate of vCenter " + sim_->url() + " is not verified."},
  };
  for (auto const& c : cases) {
    s_.configIs(sim_->url(), kUser, kPassword, TlsSettings{c.caFile, c.skipVerification});
    ASSERT_TRUE(s_.connect());
    // Lets pending activities finish first, so that the state and the events read below are final.
    Orb::activityManager()->runUntilIdle();
    EXPECT_EQ(s_.session->sessionState(), c.state) << c.name;
    auto const events = s_.newEvents();
    // A connect may log several events, and the one looked for need not be the first; its start is
    // enough.
    EXPECT_TRUE(std::ranges::any_of(events, [&](std::string const& e) { return e.rfind(c.event, 0) == 0; }))
        << c.name << ": " << ::testing::PrintToString(events);
  }
}

TEST_F(SoapSimSessionTest, AfterTheSimulatorComesBackEverythingIsReadAgainAndNothingStaleStays) {
  connectAndSync();
  // The port group exists only in the running simulator and is gone after the restart, which makes
  // it the test for stale entries.
  control({"dvpg.add", "DVS0", "gw-stale-pg", "55"});
  auto const stale = [&] {
    for (auto it = s_.vi->portGroupIteratorConst(); it; ++it)
      if (it.value()->pgName() == "gw-stale-pg") return true;
    return false;
  };
  ASSERT_TRUE(checkUntil(stale));
  std::size_t const vms = s_.vi->vms();

  sim_->stop();
  // Drops the states of the first connection, so the lists below begin with the loss.
  s_.states->states.clear();
  ASSERT_TRUE(s_.checkConnection());
  EXPECT_EQ(s_.states->states, std::vector<int>{0});
  EXPECT_FALSE(s_.vi->connected());

  sim_->restart();  // the same port, the inventory as generated
  ASSERT_TRUE(s_.connect());
  // The list goes on from the 0 of the loss: then 1 and 2 from the new connect.
  EXPECT_EQ(s_.states->states, (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(s_.check());
  EXPECT_TRUE(s_.vi->connected());
  EXPECT_FALSE(stale());
  EXPECT_EQ(s_.vi->vms(), vms);
  EXPECT_EQ(s_.vi->portGroups(), simulatorObjects("DistributedVirtualPortgroup").size());
}

// The counterpart of the test above: the simulator is reachable again at the time of the check but
// has lost its sessions. The state therefore falls to 1 and not to 0, and a new connect is enough
// to get back.
TEST_F(SoapSimSessionTest, ASessionTheRestartedSimulatorForgotIsNotConnected) {
  connectAndSync();
  sim_->restart();
  s_.states->states.clear();
  ASSERT_TRUE(s_.checkConnection());
  EXPECT_EQ(s_.states->states, std::vector<int>{1});
  ASSERT_TRUE(s_.connect());
  ASSERT_TRUE(s_.check());
  EXPECT_EQ(s_.session->sessionState(), kSessionConnected);
  EXPECT_TRUE(s_.vi->initialSync());
}

}  // namespace
}  // namespace VmwareVI::Soap
