// The agent's trace texts, word for word, each once: the scenario that traces it. The tests of the
// behaviour itself look at what the agent made, cleared or ended.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/AgentWorld.h"

namespace GuestWatch::Test {
namespace {

struct TracedRow {
  char const* scenario;  // also the test's name
  std::function<void(AgentWorld&)> run;
  std::vector<std::string> texts;
};

std::vector<TracedRow> const kRows = {
    {"StatusOfAnotherUrl",
     [](AgentWorld& w) {
       w.configure();
       w.markRunning();
       w.statusDir()->entityIs<Status>(kSlice, "GuestWatch::Status")->prevUrlIs("sim:vcenter-b");
       w.start();
     },
     {"Clearing agent status"}},
    {"RunningMarkerWithoutEnableEntry",
     [](AgentWorld& w) {
       w.viConfigIs();
       w.markRunning();
       w.start();
     },
     {"Unknown state, clearing status"}},
    {"NoViConfig",
     [](AgentWorld& w) {
       w.enable();
       w.sessionConfig();
       AgentWorld::exitStatusOf([&] { w.start(); });
     },
     {"VI config not found."}},
    {"OtherSessionEntries",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       w.sessionConfig()->entityIs("VIConfig", "VmwareVI::ViConfig");
       w.sessionConfig()->entityDel("VIConfig");
       w.sessionConfig()->entityPtrIs("vsConfig", nullptr);
       w.sessionConfig()->entityIs("vsConfig", "Orb::Dir");
     },
     {"VIConfig entry added", "VIConfig entry deleted", "vsConfig subdir added but not instantiated"}},
    {"EnableEntryGone",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       w.enableDir()->entityDel(kSlice);
     },
     {"abc entry deleted"}},
    {"EnableEntrySeenWithTheMarker",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       AgentWorld::exitStatusOf([&] { w.enableDir()->entityIs(kSlice, "Event::Trigger"); });
     },
     {"Agent was re-enabled before Launcher shutdown the agent. Shutting down agent and letting Launcher restart "
      "agent."}},
    {"VshieldSettingsComplete",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       w.vsConfigIs("sim:vshield", "admin", "secret");
     },
     {"Initialize Vxlan SMs"}},
    {"VshieldSettingsChangedWhileConnected",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       auto const config = w.vsConfigIs("sim:vshield", "admin", "secret");
       w.status()->vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionConnected);
       config->passwordIs("changed");
     },
     {"Re-initialize Vxlan state"}},
};

struct AgentTracesTest : AgentWorld, ::testing::WithParamInterface<TracedRow> {};

TEST_P(AgentTracesTest, TracesItsTextsWordForWord) {
  GetParam().run(*this);
  for (auto const& text : GetParam().texts) EXPECT_TRUE(traced(text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AgentTracesTest, ::testing::ValuesIn(kRows),
                         [](auto const& row) { return std::string(row.param.scenario); });

}  // namespace
}  // namespace GuestWatch::Test
