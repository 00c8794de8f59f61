// The one plumbing suite over the machines of a started agent: for each watched input, the same entity
// changes nothing, another one rebinds and replays the declared handler, and a removed input is no longer
// heard. Each row names the machine, its input (the field of its inputs) and what tells its handler ran.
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

using Step = std::function<void(WatchedInputsTest&)>;

struct Case {
  char const* input;
  char const* handlerTrace;  // its start
  Step same, other, del, touchOld;
};

// The row of the watched input `Field` of the machine `machine(w)` finds; `another(w)` makes the other
// entity, `touchOld` changes the entity bound first.
template <auto Field, class Machine, class Another>
Case row(char const* input, char const* handlerTrace, Machine machine, Another another, Step touchOld) {
  return {input,
          handlerTrace,
          [=](WatchedInputsTest& w) {
            auto& sm = machine(w);
            sm.template inputIs<Field>(sm.inputs().*Field);
          },
          [=](WatchedInputsTest& w) { machine(w).template inputIs<Field>(another(w)); },
          [=](WatchedInputsTest& w) { machine(w).template inputDel<Field>(); },
          std::move(touchOld)};
}

template <class E>
auto fresh(char const* name) {
  return [name](WatchedInputsTest&) { return Orb::Ptr<E>(new E(name)); };
}

TEST_F(WatchedInputsTest, SameInputNothingAnotherReplaysRemovedIsNoLongerHeard) {
  auto const root = [](WatchedInputsTest& w) -> RootSm& { return *w.root(); };
  auto const config = [](WatchedInputsTest& w) -> ConfigSm& { return w.config(); };
  auto const viConfig = [](WatchedInputsTest& w) -> ViConfigSm& { return w.viConfig(); };
  auto const vsConfig = [](WatchedInputsTest& w) -> VsConfigSm& { return w.vsConfig(); };
  auto const sessionWatcher = [](WatchedInputsTest& w) -> ViSessionStatusSm& {
    return *w.viConfig().viSessionStatusSm();
  };
  auto const cdpDriver = [](WatchedInputsTest& w) -> SessAgentSm& { return *w.root()->cdpSessAgentSm(); };
  auto const hostNwInfo = [](WatchedInputsTest& w) -> HostNwInfoSm& { return *w.root()->hostNwInfoSm(); };
  auto const vlan = [](WatchedInputsTest& w) -> Vlan::VlanSm& { return *w.root()->vlanSm(); };
  std::vector<Case> const cases = {
      row<&RootSmInputs::enableDir>("RootSm enableDir", "RootSm::handleEnableEntry(", root, fresh<Orb::Dir>("other"),
                                    [](WatchedInputsTest& w) { w.enableDir()->entityDel(kSlice); }),
      row<&ConfigSmInputs::configDir>("ConfigSm configDir", "ConfigSm::handleConfigDirEntry(", config,
                                      fresh<Orb::Dir>("other"),
                                      [](WatchedInputsTest& w) { w.sessionConfig()->entityIs("extra", "Orb::Dir"); }),
      row<&ViConfigSmInputs::viConfig>(
          "ViConfigSm viConfig", "void GuestWatch::ViConfigSm::handleViConfig()", viConfig,
          fresh<VmwareVI::ViConfig>("viConfig"),
          [](WatchedInputsTest& w) {
            w.sessionConfig()->template entityPtr<VmwareVI::ViConfig>("viConfig")->urlIs("sim:other");
          }),
      row<&VsConfigSmInputs::vsConfig>(
          "VsConfigSm vsConfig", "void GuestWatch::VsConfigSm::handleVsConfig()", vsConfig,
          fresh<VmwareVI::VsConfig>("vsConfig"),
          [](WatchedInputsTest& w) {
            w.sessionConfig()->template entityPtr<VmwareVI::VsConfig>("vsConfig")->urlIs("sim:other");
          }),
      row<&ViSessionStatusSmInputs::viSessionStatus>(
          "ViSessionStatusSm viSessionStatus",
          "void GuestWatch::ViSessionStatusSm::handleSessionState(VmwareVI::SessionState)", sessionWatcher,
          fresh<VmwareVI::SessionStatus>("s"),
          [](WatchedInputsTest& w) { w.status()->vCenterSessionStatus()->sessionStateIs(VmwareVI::kSessionUp); }),
      row<&SessAgentSmInputs::clock>("SessAgentSm clock", "CdpThread void GuestWatch::SessAgentSm::doPollVcenter()",
                                     cdpDriver, fresh<Orb::Clock>("other"),
                                     [](WatchedInputsTest&) { Orb::activityManager()->advanceBy(120.0); }),
      row<&HostNwInfoSmInputs::cdpConfig>(
          "HostNwInfoSm cdpConfig", "void GuestWatch::HostNwInfoSm::handleCdpIntfNames()", hostNwInfo,
          fresh<Cdp::CdpConfig>("other"),
          [](WatchedInputsTest& w) {
            Orb::writable<Cdp::CdpConfig>(w.root()->inputs().cdpConfig)->intfNamesIs(Lan::IntfId("Ethernet9"), true);
          }),
      row<&Vlan::VlanSmInputs::viConfig>(
          "VlanSm viConfig", "void GuestWatch::Vlan::VlanSm::handleSessAllowedVlans()", vlan,
          fresh<VmwareVI::ViConfig>("other"),
          [](WatchedInputsTest& w) {
            w.sessionConfig()->template entityPtr<VmwareVI::ViConfig>("viConfig")->allowedVlansIs("1-9");
          }),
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
