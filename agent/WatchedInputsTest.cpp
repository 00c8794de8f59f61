// The watched-input mutators of the agent's machines: the same input changes nothing, another one rebinds and
// replays the input's handler, and a removed input is no longer heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "agent/AgentWorld.h"
#include "agent/ConfigSm.h"
#include "agent/ViConfigSm.h"
#include "agent/ViSessionStatusSm.h"
#include "agent/VsConfigSm.h"

namespace GuestWatch::Test {
namespace {

struct WatchedInputsTest : AgentWorld {
  WatchedInputsTest() {
    configure();
    vsConfigIs("sim:vshield", "admin", "secret");
    start();
  }
  // The handler's traces so far, of the whole input or of one key.
  long handled(std::string const& handler) const {
    auto const& records = capture.records();
    return std::count_if(records.begin(), records.end(),
                         [&](auto const& r) { return r.message.stringValue().starts_with(handler); });
  }
  ConfigSm& config() { return *root()->configSm(); }
  ViConfigSm& viConfig() { return *config().viConfigSm(); }
  VsConfigSm& vsConfig() { return *config().vsConfigSm(); }
};

TEST_F(WatchedInputsTest, SameInputNothingAnotherReplaysRemovedIsNoLongerHeard) {
  struct Case {
    char const* input;
    char const* handlerTrace;  // its start
    std::function<void(WatchedInputsTest&)> same, other, del, touchOld;
  };
  auto const newViConfig = [] { return Orb::Ptr<VmwareVI::ViConfig const>(new VmwareVI::ViConfig("viConfig")); };
  auto const newVsConfig = [] { return Orb::Ptr<VmwareVI::VsConfig const>(new VmwareVI::VsConfig("vsConfig")); };
  std::vector<Case> const cases = {
      {"RootSm enableDir", "RootSm::handleEnableEntry(",
       [](WatchedInputsTest& w) { w.root()->inputIs<&RootSmInputs::enableDir>(w.root()->inputs().enableDir); },
       [](WatchedInputsTest& w) { w.root()->inputIs<&RootSmInputs::enableDir>(new Orb::Dir("other")); },
       [](WatchedInputsTest& w) { w.root()->inputDel<&RootSmInputs::enableDir>(); },
       [](WatchedInputsTest& w) { w.enableDir()->entityDel(kSlice); }},
      {"ConfigSm configDir", "ConfigSm::handleConfigDirEntry(",
       [](WatchedInputsTest& w) { w.config().inputIs<&ConfigSmInputs::configDir>(w.config().inputs().configDir); },
       [](WatchedInputsTest& w) { w.config().inputIs<&ConfigSmInputs::configDir>(new Orb::Dir("other")); },
       [](WatchedInputsTest& w) { w.config().inputDel<&ConfigSmInputs::configDir>(); },
       [](WatchedInputsTest& w) { w.sessionConfig()->entityIs("extra", "Orb::Dir"); }},
      {"ViConfigSm viConfig", "void GuestWatch::ViConfigSm::handleViConfig()",
       [](WatchedInputsTest& w) { w.viConfig().inputIs<&ViConfigSmInputs::viConfig>(w.viConfig().inputs().viConfig); },
       [&](WatchedInputsTest& w) { w.viConfig().inputIs<&ViConfigSmInputs::viConfig>(newViConfig()); },
       [](WatchedInputsTest& w) { w.viConfig().inputDel<&ViConfigSmInputs::viConfig>(); },
       [](auto& w) { w.sessionConfig()->template entityPtr<VmwareVI::ViConfig>("viConfig")->urlIs("sim:other"); }},
      {"VsConfigSm vsConfig", "void GuestWatch::VsConfigSm::handleVsConfig()",
       [](WatchedInputsTest& w) { w.vsConfig().inputIs<&VsConfigSmInputs::vsConfig>(w.vsConfig().inputs().vsConfig); },
       [&](WatchedInputsTest& w) { w.vsConfig().inputIs<&VsConfigSmInputs::vsConfig>(newVsConfig()); },
       [](WatchedInputsTest& w) { w.vsConfig().inputDel<&VsConfigSmInputs::vsConfig>(); },
       [](WatchedInputsTest& w) {
         w.sessionConfig()->template entityPtr<VmwareVI::VsConfig>("vsConfig")->urlIs("sim:other");
       }},
      {"ViSessionStatusSm viSessionStatus",
       "void GuestWatch::ViSessionStatusSm::handleSessionState(VmwareVI::SessionState)",
       [](WatchedInputsTest& w) {
         auto& watcher = *w.viConfig().viSessionStatusSm();
         watcher.inputIs<&ViSessionStatusSmInputs::viSessionStatus>(watcher.inputs().viSessionStatus);
       },
       [](WatchedInputsTest& w) {
         w.viConfig().viSessionStatusSm()->inputIs<&ViSessionStatusSmInputs::viSessionStatus>(
             new VmwareVI::SessionStatus("s"));
       },
       [](WatchedInputsTest& w) {
         w.viConfig().viSessionStatusSm()->inputIs<&ViSessionStatusSmInputs::viSessionStatus>(nullptr);
       },
       [](auto& w) { w.status()->vCenterSessionStatus()->sessionStateIs(VmwareVI::kSessionUp); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.input);
    long const before = handled(c.handlerTrace);
    c.same(*this);
    EXPECT_EQ(handled(c.handlerTrace), before);
    // A replay may end the process (a settings change is a restart); it ran either way.
    exitStatusOf([&] { c.other(*this); });
    EXPECT_EQ(handled(c.handlerTrace), before + 1);
    c.del(*this);
    exitStatusOf([&] { c.touchOld(*this); });
    EXPECT_EQ(handled(c.handlerTrace), before + 1);
  }
}

}  // namespace
}  // namespace GuestWatch::Test
