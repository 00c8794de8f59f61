// The one plumbing suite over the machines of a started agent and of a session on a small inventory: for each
// watched input, the same entity changes nothing, another one rebinds and replays the declared handler, and a
// removed input is no longer heard. Each row names the machine, its input (the field of its inputs) and what
// tells its handler ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "agent/AgentWorld.h"
#include "agent/ConfigSm.h"
#include "agent/ViConfigSm.h"
#include "agent/ViSessionStatusSm.h"
#include "agent/VsConfigSm.h"
#include "vms/VmEntryTestWorld.h"
#include "vxlan/LogicalSwitchResolvers.h"
#include "vxlan/VnicCollectionSm.h"
#include "vxlan/VxlanTestSupport.h"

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
  // A replay may end the process (a settings change is a restart); it ran either way.
  void apply(std::function<void()> const& step) { exitStatusOf(step); }
};

// A session world whose handlers' traces the rows count.
template <class Session>
struct Traced : Session {
  long handled(std::string const& handler) const {
    auto const messages = traces.messages();
    return std::count_if(messages.begin(), messages.end(), [&](auto const& m) { return m.starts_with(handler); });
  }
  // The loop is not run: its whole-collection callback after a binding is the loop's rule, not the row's.
  void apply(std::function<void()> const& step) { step(); }
  SessionTest::Traces traces;
};

// The VM, vNIC, switch and port-group machines of a session on one VM with one vNIC and a switch.
struct SessionWorld : Traced<VmEntryTest::World> {
  SessionWorld() {
    vi.dvsIs("dvs-1")->uuIdIs("uuid-dvs-1");
    Orb::activityManager()->runUntilIdle();
  }
};

// The vShield model's segment machines: one logical switch.
struct VxlanWorld : Traced<VxlanTest::Session> {
  VxlanWorld() {
    segment("ls-1")->displayNameIs("web");
    Orb::activityManager()->runUntilIdle();
  }
};

// The host machines' vmknic followers: one host with one vmknic.
struct VmknicWorld : VxlanWorld {
  VmknicWorld() {
    vi.esxHostIs("host-1")->vnicIs("vmk1");
    Orb::activityManager()->runUntilIdle();
  }
  VnicCollectionSm& vmknics() { return *sm->esxSm("host-1")->vnicCollectionSm(); }
};

// The logical switch's resolvers, one waiting for each missing input: its port group in the status, that
// port group's switch reference, that switch's VTEP; and the registration of a VTEP port group still
// without its switch.
struct ResolverWorld : VxlanWorld {
  ResolverWorld() {
    segment("ls-1", {"pg-absent", "pg-unswitched", "pg-vtepless"});
    portGroup("pg-unswitched");
    portGroup("pg-vtepless", "dvs-1");
    vi.portGroupIs("vmk-dvs-1")->pgNameIs("vxw-vmknicPg-dvs-1");
    Orb::activityManager()->runUntilIdle();
  }
};

template <class World>
struct Case {
  using Step = std::function<void(World&)>;
  char const* input;
  char const* handlerTrace;  // its start
  Step same, other, del, touchOld;
  Step rebind;  // binds the removed input again (running nothing): a machine is not torn down without it
};

// The row of the watched input `Field` of the machine `machine(w)` finds; `another(w)` makes the other
// entity, `touchOld` changes the entity bound first.
template <auto Field, class World = WatchedInputsTest, class Machine, class Another>
Case<World> row(char const* input, char const* handlerTrace, Machine machine, Another another,
                typename Case<World>::Step touchOld) {
  auto const bound = std::make_shared<decltype(another(std::declval<World&>()))>();
  return {input,
          handlerTrace,
          [=](World& w) {
            auto& sm = machine(w);
            sm.template inputIs<Field>(sm.inputs().*Field);
          },
          [=](World& w) { machine(w).template inputIs<Field>(*bound = another(w)); },
          [=](World& w) { machine(w).template inputDel<Field>(); },
          std::move(touchOld),
          [=](World& w) { machine(w).template inputIs<Field>(*bound); }};
}

template <class E>
auto fresh(char const* name) {
  return [name](auto&) { return Orb::Ptr<E>(new E(name)); };
}

template <class World>
void checkRows(std::type_identity_t<World>& w, std::vector<Case<World>> const& cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(c.input);
    long const before = w.handled(c.handlerTrace);
    w.apply([&] { c.same(w); });
    EXPECT_EQ(w.handled(c.handlerTrace), before);
    w.apply([&] { c.other(w); });
    EXPECT_EQ(w.handled(c.handlerTrace), before + 1);
    w.apply([&] { c.del(w); });
    w.apply([&] { c.touchOld(w); });
    EXPECT_EQ(w.handled(c.handlerTrace), before + 1);
    w.apply([&] { c.rebind(w); });
    EXPECT_EQ(w.handled(c.handlerTrace), before + 1);
  }
}

// A world of its own for each row: rows may watch inputs of one machine, and a removed input may tear a
// machine down.
template <class World>
void checkEachInAWorldOfItsOwn(std::vector<Case<World>> const& cases) {
  for (auto const& c : cases) {
    World w;
    checkRows<World>(w, {c});
  }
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
  std::vector<Case<WatchedInputsTest>> const cases = {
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
  checkRows(*this, cases);
}

TEST(SessionWatchedInputsTest, SameInputNothingAnotherReplaysRemovedIsNoLongerHeard) {
  using W = SessionWorld;
  auto const dvs = [](W& w) -> DVSSm& { return *w.sm->dvsSm("dvs-1"); };
  auto const vmSm = [](W& w) -> VmSm& { return *w.sm->vmSm("vm-1"); };
  auto const vnicSm = [](W& w) -> VnicSm& { return *w.vnicSm(); };
  auto const portGroupSm = [](W& w) -> PortGroupSm& {
    return *w.sm->portGroupCollectionSm()->portGroupSm("dvportgroup-1");
  };
  auto const portGroups = [](W& w) -> PortGroupCollectionSm& { return *w.sm->portGroupCollectionSm(); };
  // Its whole-collection handler traces at a level the capture leaves out: a machine it makes tells it ran.
  auto const collectionOfOne = [](W&) {
    Orb::Ptr<VmwareVI::PortGroupCollection> const collection(new VmwareVI::PortGroupCollection("other"));
    collection->portGroupIs("dvportgroup-2");
    return collection;
  };
  std::vector<Case<W>> const cases = {
      row<&DVSSmInputs::dvs, W>("DVSSm dvs", "void GuestWatch::DVSSm::handledvsName()", dvs,
                                fresh<VmwareVI::DVS>("dvs-2"), [](W& w) { w.vi.dvs("dvs-1")->dvsNameIs("renamed"); }),
      row<&VmSmInputs::vm, W>("VmSm vm", "void GuestWatch::VmSm::handleInVmotion()", vmSm, fresh<VmwareVI::Vm>("vm-2"),
                              [](W& w) { w.vm->inVmotionIs(true); }),
      row<&VnicSmInputs::vm, W>("VnicSm vm", "void GuestWatch::VnicSm::handleVmName()", vnicSm,
                                fresh<VmwareVI::Vm>("vm-2"), [](W& w) { w.vm->vmNameIs("web02"); }),
      row<&VnicSmInputs::vnic, W>("VnicSm vnic", "void GuestWatch::VnicSm::handleConfigId()", vnicSm,
                                  fresh<VmwareVI::Vnic>("4001"), [](W& w) { w.nic->configIdIs(7); }),
      row<&PortGroupSmInputs::viPortGroup, W>("PortGroupSm viPortGroup", "void GuestWatch::PortGroupSm::handlePgName()",
                                              portGroupSm, fresh<VmwareVI::PortGroup>("dvportgroup-2"),
                                              [](W& w) { w.vi.portGroup("dvportgroup-1")->pgNameIs("app"); }),
      row<&PortGroupCollectionSmInputs::portGroupCollection, W>(
          "PortGroupCollectionSm portGroupCollection", "void GuestWatch::PortGroupSm::handleInitialized()", portGroups,
          collectionOfOne, [](W& w) { w.vi.portGroupIs("dvportgroup-9"); }),
  };
  checkEachInAWorldOfItsOwn(cases);
}

TEST(VxlanWatchedInputsTest, SameInputNothingAnotherReplaysRemovedIsNoLongerHeard) {
  using W = VxlanWorld;
  auto const segments = [](W& w) -> VxlanSegmentSm& { return *w.sm->vxlanSegmentSm(); };
  auto const logicalSwitch = [](W& w) -> LogicalSwitchSm& { return *w.logicalSwitchSm("ls-1"); };
  auto const vsOfOneSegment = [](W&) {
    Orb::Ptr<VmwareVI::VS> const vs(new VmwareVI::VS("vs-2"));
    vs->vxlanSegmentIs("ls-2");
    return vs;
  };
  std::vector<Case<W>> const cases = {
      row<&VxlanSegmentSmInputs::vs, W>("VxlanSegmentSm vs", "void GuestWatch::VxlanSegmentSm::handleVxlanSegment(",
                                        segments, vsOfOneSegment, [](W& w) { w.vs->vxlanSegmentIs("ls-3"); }),
      row<&LogicalSwitchSmInputs::vxlanSegment, W>(
          "LogicalSwitchSm vxlanSegment", "void GuestWatch::LogicalSwitchSm::handleDisplayName()", logicalSwitch,
          fresh<VmwareVI::VxlanSegment>("ls-1"), [](W& w) { w.vs->vxlanSegment("ls-1")->displayNameIs("app"); }),
  };
  checkEachInAWorldOfItsOwn(cases);
}

TEST(ResolverWatchedInputsTest, SameInputNothingAnotherReplaysRemovedIsNoLongerHeard) {
  using W = ResolverWorld;
  auto const portGroupWait = [](W& w) -> LSPortGroupResolverSm& {
    return *w.logicalSwitchSm("ls-1")->roleResolverSm("pg-absent");
  };
  auto const switchRefWait = [](W& w) -> VtepSwitchRefResolverSm& {
    return *w.logicalSwitchSm("ls-1")->vtepSwitchRefResolverSm("pg-unswitched");
  };
  auto const vtepWait = [](W& w) -> VtepResolverSm& {
    return *w.logicalSwitchSm("ls-1")->vtepResolverSm("pg-vtepless");
  };
  auto const registration = [](W& w) -> VtepRegistrationSm& {
    return *w.sm->portGroupCollectionSm()->portGroupSm("vmk-dvs-1")->vtepSm();
  };
  // What the other entity holds keeps each machine waiting: no resolver or registration ends in a row.
  auto const switched = [](W&) {
    PortGroup::Ptr const pg(new PortGroup("pg-other"));
    pg->switchRefIs("dvs-9");
    return pg;
  };
  auto const vtepNamed = [](W&) {
    PortGroup::Ptr const pg(new PortGroup("vmk-dvs-2"));
    pg->pgNameIs("vxw-vmknicPg-dvs-2");
    return pg;
  };
  std::vector<Case<W>> const cases = {
      row<&LSPortGroupResolverSmInputs::status, W>(
          "LSPortGroupResolverSm status", "void GuestWatch::LSPortGroupResolverSm::handlePortGroup(", portGroupWait,
          fresh<Status>("other"), [](W& w) { w.portGroup("pg-elsewhere"); }),
      row<&VtepSwitchRefResolverSmInputs::portGroup, W>(
          "VtepSwitchRefResolverSm portGroup", "Found VTEP switchRef", switchRefWait, switched,
          [](W& w) { w.vi.portGroup("pg-unswitched")->switchRefIs("dvs-1"); }),
      row<&VtepResolverSmInputs::status, W>("VtepResolverSm status", "void GuestWatch::VtepResolverSm::handleVtep(",
                                            vtepWait, fresh<Status>("other"), [](W& w) { w.vtep("dvs-2"); }),
      row<&VtepRegistrationSmInputs::portGroup, W>(
          "VtepRegistrationSm portGroup", "void GuestWatch::VtepRegistrationSm::handlePgName()", registration,
          vtepNamed, [](W& w) { w.vi.portGroup("vmk-dvs-1")->pgNameIs("vxw-vmknicPg-dvs-1-9"); }),
  };
  checkEachInAWorldOfItsOwn(cases);
}

TEST(VmknicWatchedInputsTest, SameInputNothingAnotherReplaysRemovedIsNoLongerHeard) {
  using W = VmknicWorld;
  auto const vmknics = [](W& w) -> VnicCollectionSm& { return w.vmknics(); };
  auto const vmknic = [](W& w) -> VnicPortGroupSm& { return *w.vmknics().portGroupSm("vmk1"); };
  auto const host = [](W& w) { return w.vi.esxHost("host-1"); };
  std::vector<Case<W>> const cases = {
      row<&VnicCollectionSmInputs::esxHost, W>(
          "VnicCollectionSm esxHost", "void GuestWatch::VnicCollectionSm::handleVnic(", vmknics,
          fresh<VmwareVI::EsxHost>("host-2"), [=](W& w) { host(w)->vnicIs("vmk2"); }),
      row<&VnicPortGroupSmInputs::vnic, W>(
          "VnicPortGroupSm vnic", "void GuestWatch::VnicPortGroupSm::handleIpAddr()", vmknic,
          fresh<VmwareVI::Vnic>("vmk2"),
          [=](W& w) { host(w)->vnic("vmk1")->ipAddrWithMaskIs(*Lan::IpAddrWithMask::parse("10.0.0.1/24")); }),
  };
  checkEachInAWorldOfItsOwn(cases);
}

}  // namespace
}  // namespace GuestWatch::Test
