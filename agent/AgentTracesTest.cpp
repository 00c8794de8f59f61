// The agent's trace texts, word for word, each once: the scenario that traces it. The tests of the
// behaviour itself look at what the agent made, cleared or ended.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/AgentWorld.h"

namespace GuestWatch::Test {
namespace {

// Runs a table of scenarios, each a function that drives its own AgentWorld until the agent has
// traced what the row lists. A text counts as found only when a captured message equals it as a
// whole. The order of the texts and further messages are not checked.
struct TracedRow {
  char const* scenario;
  std::function<void(AgentWorld&)> run;
  std::vector<std::string> texts;
};

std::vector<TracedRow> const kRows = {
    {"a status of another URL",
     [](AgentWorld& w) {
       w.configure();
       w.markRunning();
       w.statusDir()->entityIs<Status>(kSlice, "GuestWatch::Status")->prevUrlIs("sim:vcenter-b");
       w.start();
     },
     {"Clearing agent status"}},
    {"the running marker without an enable entry",
     [](AgentWorld& w) {
       w.viConfigIs();
       w.markRunning();
       w.start();
     },
     {"Unknown state, clearing status"}},
    {"no vCenter settings",
     [](AgentWorld& w) {
       w.enable();
       w.sessionConfig();
       // The start ends the process, which is an exception here; uncaught, it would leave the loop
       // over the rows. The status itself is dropped.
       AgentWorld::exitStatusOf([&] { w.start(); });
     },
     {"VI config not found."}},
    {"other entries of the session configuration",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       // Differs from "viConfig" in case alone, so the entry is traced but builds no watcher.
       w.sessionConfig()->entityIs("VIConfig", "VmwareVI::ViConfig");
       w.sessionConfig()->entityDel("VIConfig");
       // Lists the name without an object, which is what gives the "not instantiated" text.
       w.sessionConfig()->entityPtrIs("vsConfig", nullptr);
       w.sessionConfig()->entityIs("vsConfig", "Orb::Dir");
     },
     {"VIConfig entry added", "VIConfig entry deleted", "vsConfig subdir added but not instantiated"}},
    {"the enable entry gone",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       w.enableDir()->entityDel(kSlice);
     },
     {"abc entry deleted"}},
    {"the enable entry seen again with the marker there",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       // start() has already written the marker, so a new enable entry is all it takes to end the
       // process.
       AgentWorld::exitStatusOf([&] { w.enableDir()->entityIs(kSlice, "Event::Trigger"); });
     },
     {"Agent was re-enabled before Launcher shutdown the agent. Shutting down agent and letting Launcher restart "
      "agent."}},
    {"complete vShield settings",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       w.vsConfigIs("sim:vshield", "admin", "secret");
     },
     {"Initialize Vxlan SMs"}},
    {"vShield settings changed while connected",
     [](AgentWorld& w) {
       w.configure();
       w.start();
       auto const config = w.vsConfigIs("sim:vshield", "admin", "secret");
       w.status()->vShieldSessionStatus()->sessionStateIs(VmwareVI::kSessionConnected);
       // Comes last, because the text belongs to a change made while the session is connected.
       config->passwordIs("changed");
     },
     {"Re-initialize Vxlan state"}},
};

// A world of its own for each row.
struct Fresh : AgentWorld {
  // GoogleTest leaves TestBody pure virtual, so a world made by hand has to define it.
  void TestBody() override {}
};

TEST(AgentTracesTest, EachScenarioTracesItsTextsWordForWord) {
  for (auto const& row : kRows) {
    // Made inside the loop, so each row has its own capture and no text traced by an earlier row
    // can satisfy a later one.
    Fresh w;
    row.run(w);
    for (auto const& text : row.texts) EXPECT_TRUE(w.traced(text)) << row.scenario << ": " << text;
  }
}

}  // namespace
}  // namespace GuestWatch::Test
