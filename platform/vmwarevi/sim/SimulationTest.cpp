// The running simulation: changes become due with the activity clock; outages; blocking waits.
#include <gtest/gtest.h>

#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/vmwarevi/sim/TestSupport.h"

namespace {

using namespace VmwareVI;

// Waits by moving virtual time on; records each wake-up time asked for.
struct VirtualPause : Pause {
  std::vector<double> asked;
  bool sleepUntil(double t) override {
    asked.push_back(t);
    // Moving the clock is what lets the waiting loop get on: it reads the time again after each
    // sleep and would otherwise ask for the same wake-up for ever.
    Orb::activityManager()->advanceTo(t);
    return true;
  }
};

// For updates that are all virtual machines; std::get throws on any other kind.
std::vector<std::string> powered(Data::Updates const& updates) {
  std::vector<std::string> out;
  for (auto const& u : updates) {
    auto const& vm = std::get<Data::Vm>(u);
    out.push_back(vm.vmName + (vm.powerState ? " on" : " off"));
  }
  return out;
}

struct SimulationTest : ::testing::Test {
  // The order of the members matters: the world sets the clock to 1000 and forgets old
  // simulations, then the file is written, and only then can the simulation read it and take its
  // start time.
  Sim::TestWorld world{false, 1000.0};
  // On the clock the power changes fall at 1010, 1010 and 1015, and the outage runs from 1030 up
  // to 1050.
  Sim::TestScenarioFile file{R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "clusters": [{"name": "c", "hosts": [{"name": "esx-1"}]}]}],
    "vms": [{"name": "vm-a", "host": "esx-1"}],
    "timeline": [{"at": 10, "powerOff": "vm-a"}, {"at": 10, "powerOn": "vm-a"}, {"at": 15, "powerOff": "vm-a"},
                 {"at": 30, "unreachable": 20}]})"};
  std::shared_ptr<Sim::Simulation> sim = Sim::simulation(file.path());
  VirtualPause pause;
};

TEST_F(SimulationTest, TheFirstFileUseStartsTheSimulationAndLaterOnesShareIt) {
  EXPECT_EQ(sim->start(), 1000.0);
  // The same pointer, so the second call has not started the scenario afresh.
  EXPECT_EQ(Sim::simulation(file.path()), sim);
}

TEST_F(SimulationTest, ABlockingWaitReturnsTheChangesDueWhenTheFirstComes) {
  std::size_t seen = 0;
  // Nothing is due at 1000, so seen stays 0 and the first wait has all three changes ahead of it.
  ASSERT_TRUE(sim->retrieve(seen).ok());
  // The limit is 1050 but the next event is at 1010, so the wait sleeps until then and returns
  // with seen at 2.
  auto first = sim->waitForUpdates(seen, 50.0, pause);
  ASSERT_TRUE(first.ok());
  // Both changes at 10 s come together, in their order.
  EXPECT_EQ(powered(first.value()), (std::vector<std::string>{"vm-a off", "vm-a on"}));
  auto second = sim->waitForUpdates(seen, 50.0, pause);
  EXPECT_EQ(powered(second.value()), std::vector<std::string>{"vm-a off"});
  // One sleep for each wait, straight to the time of the change: the simulation does not poll.
  EXPECT_EQ(pause.asked, (std::vector<double>{1010.0, 1015.0}));
}

TEST_F(SimulationTest, AWaitWithoutChangesEndsAtItsLimitOrAtAnOutage) {
  std::size_t seen = 0;
  // Past the three power changes and before the outage, so the retrieval counts them all and
  // leaves the waits nothing to return.
  Orb::activityManager()->advanceTo(1016.0);
  ASSERT_TRUE(sim->retrieve(seen).ok());
  // The limit, 1021, comes before the outage at 1030, so the wait ends empty and without a fault.
  EXPECT_TRUE(sim->waitForUpdates(seen, 5.0, pause).value().empty());
  EXPECT_EQ(Orb::now(), 1021.0);
  // Now the limit would be 1071. The wait wakes at 1030 for the start of the outage, finds vCenter
  // down and returns the fault.
  auto cut = sim->waitForUpdates(seen, 50.0, pause);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.fault().kind, Fault::Kind::unreachable);
  EXPECT_EQ(cut.fault().rpc, "WaitForUpdatesEx");
  EXPECT_EQ(Orb::now(), 1030.0);
  // An outcome that holds something is a fault, so true means no answer here and false below means
  // vCenter answers.
  EXPECT_TRUE(sim->answers("CurrentTime"));
  // The first moment after the outage, since its end is exclusive.
  Orb::activityManager()->advanceTo(1050.0);
  EXPECT_FALSE(sim->answers("CurrentTime"));
}

TEST_F(SimulationTest, ARetrievalShowsTheInventoryAsOfNow) {
  std::size_t seen = 0;
  Orb::activityManager()->advanceTo(1012.0);
  auto now = sim->retrieve(seen);
  ASSERT_TRUE(now.ok());
  // Off and on at second 10 have both been played by 1012, in that order, and the off at 15 is not
  // yet due. Hence the machine is on and seen is 2.
  EXPECT_TRUE(now.value().vms.at(0).powerState);
  EXPECT_EQ(seen, 2u);
}

}  // namespace

// A cable moved and an uplink moved to another switch, at their times.
TEST(SimulationUplinksTest, RecableAndMoveUplinkTakeEffectAtTheirTimes) {
  Sim::TestWorld world{false, 1000.0};
  Sim::TestScenarioFile file{R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs-a"}],
      "clusters": [{"name": "c", "hosts": [{"name": "esx-1",
        "standardSwitches": [{"name": "vSwitch0"}],
        "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:01", "switch": "vSwitch0",
                   "neighbour": {"bridgeMac": "02:00:00:00:00:01", "port": "Ethernet1"}}]}]}]}],
    "timeline": [{"at": 10, "recable": {"host": "esx-1", "pnic": "vmnic0",
                                        "neighbour": {"deviceId": "leaf2", "port": "Ethernet9"}}},
                 {"at": 20, "recable": {"host": "esx-1", "pnic": "vmnic0", "neighbour": null}},
                 {"at": 30, "moveUplink": {"host": "esx-1", "pnic": "vmnic0", "dvs": "dvs-a", "uplink": "up9"}}]})"};
  auto const sim = Sim::simulation(file.path());
  // Takes clock times, not scenario seconds, and moves the shared clock, so the calls below go
  // forward in time. The text joins the port from both protocols, to show that a recabling changes
  // the two together.
  auto const port = [&](double at) {
    Orb::activityManager()->advanceTo(at);
    auto hints = sim->hints({"host-1"});
    EXPECT_TRUE(hints.ok());
    auto const nic = hints.value().at(0).pnics.at(0);
    return nic.cdp.portId + "/" + nic.lldp.portId;
  };
  EXPECT_EQ(port(1005.0), "Ethernet1/Ethernet1");
  // A change counts from its very second: at 1010 the recabling of second 10 is in force.
  EXPECT_EQ(port(1010.0), "Ethernet9/Ethernet9");
  // With a null neighbour the NIC is still listed, but both its port names are empty.
  EXPECT_EQ(port(1025.0), "/");

  std::size_t seen = 0;
  // Taken at 1025, after both recablings, so the differences checked below come from the uplink
  // move at 1030 alone.
  auto const before = sim->retrieve(seen).value().hosts.at(0).pnics.at(0);
  Orb::activityManager()->advanceTo(1030.0);
  auto const after = sim->retrieve(seen).value().hosts.at(0).pnics.at(0);
  EXPECT_EQ(after.dvsName, "dvs-a");
  EXPECT_EQ(after.uplinkName, "up9");
  EXPECT_NE(after.switchId, before.switchId);
  EXPECT_NE(after.configId, before.configId);
}

// A NIC removed from its host: gone from the host's record and from the host query's answer, the other kept.
TEST(SimulationUplinksTest, ARemovedNicLeavesTheHostAndTheHostQuery) {
  Sim::TestWorld world{false, 1000.0};
  Sim::TestScenarioFile file{R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "clusters": [{"name": "c", "hosts": [{"name": "esx-1",
        "standardSwitches": [{"name": "vSwitch0"}],
        "pnics": [{"device": "vmnic0", "mac": "00:25:b5:00:00:01", "switch": "vSwitch0",
                   "neighbour": {"bridgeMac": "02:00:00:00:00:01", "port": "Ethernet1"}},
                  {"device": "vmnic2", "mac": "00:25:b5:00:00:03", "switch": "vSwitch0",
                   "neighbour": {"deviceId": "leaf2", "port": "Ethernet1"}}]}]}]}],
    "timeline": [{"at": 10, "removePnic": {"host": "esx-1", "pnic": "vmnic2"}}]})"};
  auto const sim = Sim::simulation(file.path());
  // Puts the host's record before the slash and the host query's answer after it, both at the same
  // time, so one string shows whether the two agree.
  auto const nics = [&](double at) {
    Orb::activityManager()->advanceTo(at);
    // Required by the call but not used: each retrieval here stands alone.
    std::size_t seen = 0;
    auto inventory = sim->retrieve(seen);
    auto hints = sim->hints({"host-1"});
    std::string text;
    for (auto const& nic : inventory.value().hosts.at(0).pnics) text += nic.key + " ";
    text += "/";
    for (auto const& hint : hints.value().at(0).pnics) text += " " + hint.pnicKey;
    return text;
  };
  EXPECT_EQ(nics(1005.0), "vmnic0 vmnic2 / vmnic0 vmnic2");
  // The scenario's cabling still has an entry for vmnic2; the query drops it because the inventory
  // no longer holds that NIC.
  EXPECT_EQ(nics(1010.0), "vmnic0 / vmnic0");
}

namespace {

// The manager answers with the segments of the time of the request.
TEST(SimulationSegments, TheManagersSegmentsFollowTheTimeline) {
  Sim::TestWorld world{false, 1000.0};
  Sim::TestScenarioFile file{R"({"vcenter": {"username": "u", "password": "p"},
    "datacenters": [{"name": "DC", "distributedSwitches": [{"name": "dvs", "portGroups": [{"name": "dv-web"}]}]}],
    "vshield": {"username": "a", "password": "b", "networkScopes": [{"name": "tz"}],
                "segments": [{"name": "web", "vni": 5001, "scope": "tz", "portGroups": ["dv-web"]}]},
    "timeline": [{"at": 10, "removeSegment": "web"},
                 {"at": 20, "addSegment": {"name": "db", "vni": 5002, "scope": "tz", "portGroups": ["dv-web"]}}]})"};
  auto const sim = Sim::simulation(file.path());
  // Asks anew at each call, so the same helper gives the list for wherever the clock stands.
  auto const names = [&] {
    std::string text;
    for (auto const& s : sim->segments()) text += s.displayName + " ";
    return text;
  };
  EXPECT_EQ(names(), "web ");
  Orb::activityManager()->advanceTo(1010.0);
  // The change at second 10 carries an empty list, which replaces the scenario's own segments.
  EXPECT_EQ(names(), "");
  Orb::activityManager()->advanceTo(1025.0);
  // Second 25 lies after both changes, and the later one holds db alone: web, removed earlier,
  // does not come back.
  EXPECT_EQ(names(), "db ");
}

}  // namespace
