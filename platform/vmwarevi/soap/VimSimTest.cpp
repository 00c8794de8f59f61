/*
 * Drives VimClient against a simulated vCenter, which the fixture starts afresh for every test.
 * Most tests log in and load the inventory with followInventory, then compare what the client
 * decoded with what the simulator's control tool reports or changes. The version string links the
 * steps: followInventory leaves it at the end of the full retrieval, and waitFor carries it on, so
 * a change made in between is still delivered. Helpers that return values throw on failure, which
 * GoogleTest reports as a failed test.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "platform/vmwarevi/soap/TestVcsim.h"
#include "platform/vmwarevi/soap/VimClient.h"
#include "platform/vmwarevi/soap/VmMoves.h"

// Against the vCenter simulator: skipped when its binaries are not built.
namespace VmwareVI::Soap {
namespace {

using SoapTest::escaped;
using SoapTest::kPassword;
using SoapTest::kUser;
using SoapTest::lines;
using SoapTest::Vcsim;

// Unwraps a result or throws with the name of the call. An ASSERT macro would not do, as it can
// only be used in functions returning void. The value is returned by value, so callers may bind it
// to a const reference and it lives as long as that reference.
template <class T>
T ok(VimResult<T> result, char const* what) {
  if (!result) throw std::runtime_error(std::string(what) + ": " + describe(result.error()));
  return std::move(result.value());
}

// Null means either that the update does not carry the property or that its value holds another
// type than T. The pointer leads into `object` and must not outlive it.
template <class T>
T const* find(ObjectUpdate const& object, Property property) {
  for (auto const& c : object.changeSet) {
    if (c.property == property) return std::get_if<T>(&c.value);
  }
  return nullptr;
}

// A property the object must have.
template <class T>
T const& get(ObjectUpdate const& object, Property property) {
  if (auto const* value = find<T>(object, property)) return *value;
  throw std::runtime_error(object.obj.value + " lacks a property");
}

// The result refers into `range`, so pass a container that outlives it, not a temporary.
template <class Range, class Match>
auto const& first(Range const& range, Match match) {
  auto const it = std::ranges::find_if(range, match);
  if (it == std::ranges::end(range)) throw std::runtime_error("not in the inventory");
  return *it;
}

// Logs in and reads the whole inventory, with the page of a collector of move events when `moves` is
// set; `version` is then where changes start.
std::vector<ObjectUpdate> followInventory(VimClient& client, std::string& version, bool moves = false) {
  // The order matters: the other calls need the session, and the filter needs the view and, if
  // wanted, the collector.
  ok(client.login(kUser, kPassword), "Login");
  MoRef const collector =
      moves ? ok(client.createEventCollector(vmMoveEventTypes()), "CreateCollectorForEvents") : MoRef();
  auto const& view = ok(client.createInventoryView(), "CreateContainerView");
  ok(client.createInventoryFilter(view, collector), "CreateFilter");
  std::vector<ObjectUpdate> objects;
  // A truncated answer means that more is waiting, to be fetched from the version just returned:
  // two truncated answers and a full one make three calls. The limit of ten keeps a server that
  // never finishes from hanging the test.
  for (int answer = 0; answer < 10; ++answer) {
    auto const& updates = ok(client.waitForUpdatesEx(version, 5), "WaitForUpdatesEx");
    objects.insert(objects.end(), updates.objects.begin(), updates.objects.end());
    version = updates.version;
    if (!updates.truncated) break;
  }
  return objects;
}

// The first update of an object that `match` accepts, within a few waits.
std::optional<ObjectUpdate> waitFor(VimClient& client, std::string& version,
                                    std::function<bool(ObjectUpdate const&)> const& match) {
  // The version moves on before the objects are looked at, and the first match returns at once.
  // Other objects in that same answer are therefore lost to later calls, so wait for one change
  // before causing the next.
  for (int answer = 0; answer < 3; ++answer) {
    auto const& updates = ok(client.waitForUpdatesEx(version, 2), "WaitForUpdatesEx");
    version = updates.version;
    for (auto const& o : updates.objects) {
      if (match(o)) return o;
    }
  }
  return std::nullopt;
}

// One simulator per test, so VMs destroyed or events posted by one test are not seen by another.
class VimSimTest : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running, so the bodies may use `sim_` without a null
  // check.
  void SetUp() override {
    if (SoapTest::vcsimPath().empty() || SoapTest::vcctlPath().empty())
      GTEST_SKIP() << "vcsim/vcctl not found: build them into " GW_VCSIM_DIR
                      " with vcsim's build.sh, or set VCSIM_BIN and VCCTL_BIN";
    sim_ = std::make_unique<Vcsim>(
        std::vector<std::string>{"-neighbors", "-unique-macs", "-username", kUser, "-password", kPassword});
  }

  // The simulator's certificate is self-signed, so with verification on every call would end in a
  // tlsFailure, as TheSelfSignedCertificateFailsVerification shows.
  VimClientConfig config() const {
    VimClientConfig c;
    c.url = sim_->url();
    c.http.skipTlsVerification = true;
    c.http.connectTimeoutSeconds = 5;
    c.http.receiveTimeoutSeconds = 10;
    return c;
  }

  // User and password are escaped separately and joined afterwards, which leaves the colon between
  // them a plain separator.
  std::string control(std::vector<std::string> const& args) const {
    return sim_->control(args, escaped(kUser) + ":" + escaped(kPassword));
  }

  std::unique_ptr<Vcsim> sim_;
};

// One client goes through all states in turn, so the refused login also has to leave it able to
// log in properly afterwards.
TEST_F(VimSimTest, OnlyTheRightPasswordLogsIn) {
  VimClient client(config());
  auto before = client.currentTime();
  ASSERT_FALSE(before);
  EXPECT_TRUE(before.error().isFault("NotAuthenticated")) << describe(before.error());

  auto wrong = client.login(kUser, kPassword + "x");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().isFault("InvalidLogin")) << describe(wrong.error());

  auto session = client.login(kUser, kPassword);
  ASSERT_TRUE(session) << describe(session.error());
  EXPECT_EQ(session->userName, kUser);
  EXPECT_EQ(client.apiVersion(), "6.5");
  EXPECT_TRUE(client.currentTime());

  // False is the good outcome here: no error came back, and the next call is refused for want of a
  // session.
  EXPECT_FALSE(client.logout());
  auto after = client.currentTime();
  ASSERT_FALSE(after);
  EXPECT_TRUE(after.error().isFault("NotAuthenticated")) << describe(after.error());
}

// Both setups start from config(), which turns verification off, so each has to turn it on again.
// The service content is asked for because it needs no login: the failure can only come from the
// connection.
TEST_F(VimSimTest, TheSelfSignedCertificateFailsVerification) {
  std::function<void(VimClientConfig&)> const setups[] = {
      [](VimClientConfig& c) { c.http.skipTlsVerification = false; },
      [](VimClientConfig& c) {
        c.http.skipTlsVerification = false;
        // A CA file that cannot be loaded has to be reported as a TLS failure as well, not as some
        // other kind of error.
        c.http.caFile = "/nonexistent/ca.pem";
      },
  };
  for (auto const& setup : setups) {
    VimClientConfig c = config();
    setup(c);
    VimClient client(c);
    auto content = client.retrieveServiceContent();
    ASSERT_FALSE(content);
    EXPECT_EQ(content.error().kind, VimError::Kind::tlsFailure) << describe(content.error());
  }
}

TEST_F(VimSimTest, PlainHttpWorksToo) {
  Vcsim plain({"-tls=false", "-username", kUser, "-password", kPassword});
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  ASSERT_EQ(plain.url().rfind("http://", 0), 0u);
  VimClientConfig c;
  c.url = plain.url();
  VimClient client(c);
  ASSERT_TRUE(client.login(kUser, kPassword));
  EXPECT_TRUE(client.currentTime());
}

TEST_F(VimSimTest, TheFullRetrievalHoldsWhatTheControlToolLists) {
  VimClient client(config());
  std::string version;
  auto const objects = followInventory(client, version);

  std::map<std::string, std::vector<std::string>> expectedVms;  // ref -> host, power state, MACs...
  for (auto const& words : lines(control({"ls"}))) {
    // A line of `ls` holds path, reference, host, power state and then the MACs. Dropping the
    // first two words leaves the same order in which the loop below fills `vms`, and the
    // comparison depends on that order.
    expectedVms[words.at(1)].assign(words.begin() + 2, words.end());
  }
  std::map<std::string, std::string> expectedHosts;  // ref -> name
  for (auto const& words : lines(control({"hosts"}))) {
    // Keeps what follows the last slash: "/a/b/host1" becomes "host1". Without a slash rfind gives
    // npos, which plus one is 0, and the whole word stays.
    expectedHosts[words.at(1)] = words.at(0).substr(words.at(0).rfind('/') + 1);
  }

  std::map<std::string, std::vector<std::string>> vms;
  std::map<std::string, std::string> hosts;
  std::map<std::string, int> types;
  for (auto const& o : objects) {
    // In a first retrieval everything is new to the filter, so no modify or leave may appear.
    EXPECT_EQ(o.kind, UpdateKind::enter);
    ++types[o.obj.type];
    if (o.obj.type == "VirtualMachine") {
      // Values are appended, so an object delivered twice would double its list and fail the
      // comparison.
      auto& vm = vms[o.obj.value];
      vm.push_back(get<MoRef>(o, Property::vmHost).value);
      vm.push_back(get<std::string>(o, Property::vmPowerState));
      for (auto const& card : get<std::vector<VirtualEthernetCard>>(o, Property::vmEthernetCards))
        vm.push_back(card.macAddress);
    }
    if (o.obj.type == "HostSystem") {
      hosts[o.obj.value] = get<std::string>(o, Property::name);
      EXPECT_FALSE(get<std::vector<PhysicalNic>>(o, Property::hostPnics).empty());
      EXPECT_FALSE(get<std::vector<HostPortGroup>>(o, Property::hostPortGroups).empty());
      EXPECT_FALSE(get<MoRef>(o, Property::hostNetworkSystem).empty());
      EXPECT_FALSE(get<HostHardwareSummary>(o, Property::hostHardware).cpuModel.empty());
    }
  }
  EXPECT_EQ(vms, expectedVms);
  EXPECT_EQ(hosts, expectedHosts);
  EXPECT_EQ(types["Datacenter"], 1);
  EXPECT_EQ(types["DistributedVirtualSwitch"], 1);
  EXPECT_EQ(types["DistributedVirtualPortgroup"], 2);
  // The table asks for ComputeResource; a cluster is a subtype of it and is reported under its own
  // type. A missing type would count as 0 here.
  EXPECT_EQ(types["ClusterComputeResource"], 1);

  // Nothing changed since: the next wait ends empty, keeping the version.
  auto const& quiet = ok(client.waitForUpdatesEx(version, 1), "WaitForUpdatesEx");
  EXPECT_TRUE(quiet.objects.empty());
  EXPECT_EQ(quiet.version, version);
}

TEST_F(VimSimTest, ChangesArriveAsUpdates) {
  VimClient client(config());
  std::string version;
  // Read before any command is sent, so that `version` marks the state the cases start from.
  auto const objects = followInventory(client, version);
  auto const vms = lines(control({"ls"}));
  auto const hostList = lines(control({"hosts"}));
  auto const name = [](std::string const& path) { return path.substr(path.rfind('/') + 1); };
  // A VM of the cluster, and another host of its cluster to move it to.
  auto const vm = first(vms, [](auto const& w) { return w[0].find("_C0_") != std::string::npos; });
  // vm[2] is the reference of the VM's present host and w[1] that of the listed one. They must
  // differ, or the migration would change nothing and no update would come.
  auto const target =
      first(hostList, [&](auto const& w) { return w[0].find("/DC0_C0/") != std::string::npos && w[1] != vm[2]; });

  // (The simulator's AddPortGroup does not reach HostSystem.config.network, so no standard port group case.)
  struct Case {
    std::vector<std::string> command;
    std::function<bool(ObjectUpdate const&)> seen;
  };
  // The cases build on each other and use the same VM, so their order counts: it is powered off
  // first, since a running VM cannot be destroyed, and destroyed last.
  Case const cases[] = {
      {{"power.off", name(vm[0])},
       [&](ObjectUpdate const& o) {
         // A modify update carries only what changed, so the property may well be absent. find
         // gives null then, where get would throw and end the test at the first unrelated update.
         auto const* power = find<std::string>(o, Property::vmPowerState);
         return o.kind == UpdateKind::modify && o.obj.value == vm[1] && power && *power == "poweredOff";
       }},
      {{"migrate", name(vm[0]), name(target[0])},
       [&](ObjectUpdate const& o) {
         auto const* host = find<MoRef>(o, Property::vmHost);
         return o.kind == UpdateKind::modify && o.obj.value == vm[1] && host && host->value == target[1];
       }},
      {{"dvpg.add", "DVS0", "gw-test-pg", "77"},
       [](ObjectUpdate const& o) {
         // A new object comes with all its properties, so name and VLAN can be checked in one
         // update. The "77" of the command must come back through the VLAN decoder as kind vlanId
         // with the number 77.
         auto const* pgName = find<std::string>(o, Property::name);
         auto const* vlan = find<DvsVlanSpec>(o, Property::portgroupVlan);
         return o.kind == UpdateKind::enter && o.obj.type == "DistributedVirtualPortgroup" && pgName &&
                *pgName == "gw-test-pg" && vlan && vlan->kind == DvsVlanSpec::Kind::vlanId && vlan->vlanId == 77;
       }},
      {{"destroy", name(vm[0])},
       [&](ObjectUpdate const& o) { return o.kind == UpdateKind::leave && o.obj.value == vm[1]; }},
  };
  ASSERT_FALSE(objects.empty());
  for (auto const& c : cases) {
    // The command has been sent before the wait begins, but nothing is missed: the wait asks for
    // changes since `version`.
    control(c.command);
    EXPECT_TRUE(waitFor(client, version, c.seen)) << c.command[0];
  }
}

// The collector of move events is made as the server takes it, and the inventory filter brings its page.
TEST_F(VimSimTest, TheEventCollectorsPageComesWithTheInventory) {
  VimClient client(config());
  std::string version;
  auto const objects = followInventory(client, version, true);
  auto const& page = first(objects, [](ObjectUpdate const& o) { return o.obj.type == "EventHistoryCollector"; });
  // The collector is watched for its latest page alone, so there is exactly one change, even if
  // the page is empty.
  ASSERT_EQ(page.changeSet.size(), 1u);
  EXPECT_EQ(page.changeSet[0].property, Property::eventPage);
  // Adding the collector to the filter must not push out the objects of the view.
  EXPECT_TRUE(std::ranges::any_of(objects, [](ObjectUpdate const& o) { return o.obj.type == "VirtualMachine"; }));
}

TEST_F(VimSimTest, NetworkHintsNameTheSwitchPorts) {
  VimClient client(config());
  std::string version;
  struct Host {
    std::string name;
    MoRef networkSystem;
    std::vector<PhysicalNic> pnics;
  };
  std::vector<Host> hosts;
  for (auto const& o : followInventory(client, version)) {
    if (o.obj.type != "HostSystem") continue;
    hosts.push_back({get<std::string>(o, Property::name), get<MoRef>(o, Property::hostNetworkSystem),
                     get<std::vector<PhysicalNic>>(o, Property::hostPnics)});
  }
  // The expected port numbers follow from a host's place in this list, so the order in which the
  // server sends the hosts must not matter.
  std::ranges::sort(hosts, {}, &Host::name);
  ASSERT_FALSE(hosts.empty());
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    auto const& hints = ok(client.queryNetworkHint(hosts[i].networkSystem), "QueryNetworkHint");
    // Has to stop the test on a mismatch, since the loop indexes `pnics` with the positions of
    // `hints`.
    ASSERT_EQ(hints.size(), hosts[i].pnics.size()) << hosts[i].name;
    for (std::size_t j = 0; j < hints.size(); ++j) {
      // Each host takes four ports in a row: host 0, NIC 0 is on Ethernet1/1, and host 1, NIC 2 on
      // 1 * 4 + 2 + 1 = 7, Ethernet1/7. The formula is unique only with at most four NICs per
      // host.
      std::string const port = "Ethernet1/" + std::to_string(i * 4 + j + 1);
      EXPECT_EQ(hints[j].device, hosts[i].pnics[j].device);
      // Both must be there before the lines below dereference them.
      ASSERT_TRUE(hints[j].cdp && hints[j].lldp) << hosts[i].name << " " << hints[j].device;
      EXPECT_EQ(hints[j].cdp->devId, "tor-sw1");
      EXPECT_EQ(hints[j].cdp->portId, port);
      EXPECT_EQ(hints[j].lldp->chassisId, "02:00:00:00:00:01");
      EXPECT_EQ(hints[j].lldp->portId, port);
      EXPECT_EQ(hints[j].lldp->systemName, "tor-sw1");
    }
  }
}

TEST_F(VimSimTest, PostedMessagesReadBackExactlyInOrder) {
  VimClient client(config());
  ASSERT_TRUE(client.login(kUser, kPassword));
  // The leading space and the characters special to XML are deliberate: trimming or wrong escaping
  // on the way out or back would change these texts.
  std::vector<std::string> const texts{" VLAN 10 added on Norvale switch sw1", "100% <&> \"quoted\"",
                                       "VLAN 1-4094 opened on interface Ethernet1 Norvale switch sw1"};
  for (auto const& t : texts) {
    auto const posted = client.postEvent(MoRef{}, "", t);
    ASSERT_TRUE(posted) << describe(posted.error());
  }
  auto const& events = ok(client.queryEvents("GeneralUserEvent"), "QueryEvents");
  std::vector<std::string> read;
  // Newest first.
  for (auto it = events.rbegin(); it != events.rend(); ++it) read.push_back(it->message);
  // Demands that there are no other events of this type, which works because the simulator is new.
  EXPECT_EQ(read, texts);
}

TEST_F(VimSimTest, ARestartedServerTakesANewLogin) {
  VimClient client(config());
  ASSERT_TRUE(client.login(kUser, kPassword));
  sim_->stop();
  auto down = client.currentTime();
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error().kind, VimError::Kind::cannotConnect) << describe(down.error());

  sim_->restart();
  // The client still holds its old session, which the restarted server does not know. That has to
  // show as a fault from the server, unlike the failed connection above.
  auto forgotten = client.currentTime();
  ASSERT_FALSE(forgotten);
  EXPECT_TRUE(forgotten.error().isFault("NotAuthenticated")) << describe(forgotten.error());
  // A new version string, as the full inventory is wanted again. followInventory logs in on the
  // same client, which shows that it recovers without being rebuilt.
  std::string version;
  EXPECT_FALSE(followInventory(client, version).empty());
  EXPECT_TRUE(client.currentTime());
}

}  // namespace
}  // namespace VmwareVI::Soap
