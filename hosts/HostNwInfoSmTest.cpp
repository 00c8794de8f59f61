// The host network-information machine as its owner builds it: reactors on the watched inputs that are
// present, the inputs read back for the keep-or-rebuild comparison, start-up and switching.
#include "hosts/HostNwInfoSm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/HostsTestWorld.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"
#include "platform/status/Status.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"

namespace {

using GuestWatch::HostNwInfoSm;
using Orb::Ptr;

// Builds the machine on bare entities, without the World helper. No test here runs the loop, so
// the null soapThread is not reached; queueQuery() would dereference it on a connected run.
struct HostNwInfoSmTest : ::testing::Test {
  // Declared first, so it is constructed before the clock member asks the activity manager for its
  // clock, and destroyed after the other members.
  Orb::TestLoop testLoop;

  // With true all four watched inputs are given, with false none of them; the plain inputs are the
  // same either way.
  HostNwInfoSm::Ptr build(bool watchedInputs) const {
    return GuestWatch::hostNwInfoSmFactory({.bridgingConfig = bridging,
                                            .guestWatchSessSm = nullptr,
                                            .status = status,
                                            .ethPhyIntfStatusDir = watchedInputs ? phy : nullptr,
                                            .cdpConfig = watchedInputs ? cdp : nullptr,
                                            .vi = vi,
                                            .soapThread = nullptr,
                                            .ethLagIntfStatusDir = watchedInputs ? lag : nullptr,
                                            .clock = watchedInputs ? clock : nullptr});
  }

  Ptr<Bridging::Config const> bridging{new Bridging::Config("bridging")};
  GuestWatch::Status::Ptr status{new GuestWatch::Status("session")};
  // Nothing is added to the directories or the CDP configuration, so start-up finds no interface
  // to track.
  Ptr<Interface::AllEthPhyIntfStatusDir const> phy{new Interface::AllEthPhyIntfStatusDir("phy")};
  Ptr<Cdp::CdpConfig const> cdp{new Cdp::CdpConfig("cdp")};
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Ptr<Interface::EthLagIntfStatusDir const> lag{new Interface::EthLagIntfStatusDir("lag")};
  Ptr<Orb::Clock const> clock = Orb::activityManager()->config()->clock();
};

TEST_F(HostNwInfoSmTest, InputsReadBackAsGivenAndWatchedOnesThroughTheirReactors) {
  auto const sm = build(true);
  EXPECT_EQ(sm->inputs().bridgingConfig, bridging);
  EXPECT_EQ(sm->inputs().status, status);
  EXPECT_EQ(sm->inputs().vi, vi);
  EXPECT_EQ(sm->inputs().ethPhyIntfStatusDir, phy);
  EXPECT_EQ(sm->inputs().cdpConfig, cdp);
  EXPECT_EQ(sm->inputs().ethLagIntfStatusDir, lag);
  EXPECT_EQ(sm->inputs().clock, clock);

  auto const bare = build(false);
  EXPECT_EQ(bare->inputs().ethPhyIntfStatusDir, nullptr);
  EXPECT_EQ(bare->inputs().cdpConfig, nullptr);
  EXPECT_EQ(bare->inputs().ethLagIntfStatusDir, nullptr);
  EXPECT_EQ(bare->inputs().clock, nullptr);
  EXPECT_EQ(bare->inputs().vi, vi);
}

TEST_F(HostNwInfoSmTest, FactoryInitialisesThenSwitchesOn) {
  Orb::traceSettingsIs("GuestWatch/8");
  Orb::TraceCapture capture;
  auto const sm = build(true);
  // Reset straight after the build, so that the setting does not carry over into the checks below
  // or into later tests.
  Orb::traceSettingsIs("");
  EXPECT_TRUE(sm->initialized());
  EXPECT_TRUE(sm->hasNotificationActive());
  std::vector<std::string> texts;
  // The machine traces under this tag, which is not its file name; records under other tags are
  // dropped.
  for (auto const& r : capture.records())
    if (r.file == Orb::String8("GuestWatchSessSm")) texts.push_back(r.message.stringValue());
  // The interface pass runs before the port-channel pass but adds no text to this list. The
  // port-channel pass appears once, so switching on after start-up does not repeat it.
  EXPECT_EQ(texts, (std::vector<std::string>{"void GuestWatch::HostNwInfoSm::handleInitialized()",
                                             "HostNwInfoSm::handleCdpLagNames()", "Done initializing"}));

  sm->hasNotificationActiveIs(false);
  EXPECT_FALSE(sm->hasNotificationActive());
  // The mark is set although sm still holds a reference, so it does not depend on the last owner
  // letting go.
  sm->orbDoZombieReactors(true);
  EXPECT_TRUE(sm->orbMarkedForDeletion());
}

TEST_F(HostNwInfoSmTest, AnOwnerBuildingItInlineFindsItUninitialised) {
  // Plain construction stops after the constructor; the start-up and the switching on that the
  // factory adds are left to the owner.
  HostNwInfoSm::Ptr const sm(new HostNwInfoSm({.bridgingConfig = bridging,
                                               .guestWatchSessSm = nullptr,
                                               .status = status,
                                               .ethPhyIntfStatusDir = phy,
                                               .cdpConfig = cdp,
                                               .vi = vi,
                                               .soapThread = nullptr,
                                               .ethLagIntfStatusDir = lag,
                                               .clock = clock}));
  EXPECT_FALSE(sm->initialized());
  EXPECT_FALSE(sm->hasNotificationActive());
  // Start-up does not need the machine to be switched on: it is called here while notifications
  // are still inactive.
  sm->handleInitialized();
  EXPECT_TRUE(sm->initialized());
}

}  // namespace

namespace GuestWatch::HostsTest {
namespace {

// The order in which the map entry's fields change.
struct MapEntryWatch : VmwareVI::IntfToEsxMap::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  std::vector<std::string> seen;
  void onLagName() override { seen.push_back("lagName"); }
  void onHostRef() override { seen.push_back("hostRef"); }
  void onCleanupIntfStatus() override { seen.push_back("cleanupIntfStatus"); }
  void onVmnicKey() override { seen.push_back("vmnicKey"); }
  void onNwInfoRspCnt() override { seen.push_back("nwInfoRspCnt"); }
  void onNwInfoReqCnt() override { seen.push_back("nwInfoReqCnt"); }
  void onCleanupAfter() override { seen.push_back("cleanupAfter"); }
  // Watched although the reset leaves it alone: a change to the link would add an eighth name and
  // break the comparison.
  void onLinkUp() override { seen.push_back("linkUp"); }
};

TEST(DoCreateIntfToEsxMapTest, OnlyNicsNamingThisSwitchAndInterfaceForgetIt) {
  struct Case {
    char const* peerDevId;
    char const* peerIntf;
    bool forgets;
  };
  // The four combinations of this or another switch with this or another interface; only the first
  // matches on both.
  Case const cases[] = {{kBridge, "Ethernet1", true},
                        {kBridge, "Ethernet2", false},
                        {"other-sw", "Ethernet1", false},
                        {"other-sw", "Ethernet2", false}};
  for (auto const& c : cases) {
    // A new world for each case, so that the NIC of an earlier case cannot take part.
    World w;
    w.build();
    auto const nic = w.pnic("host-1", "vmnic0", c.peerIntf, c.peerDevId);
    w.sm->doCreateIntfToEsxMap("Ethernet1");
    // Both fields are compared in each case, so a NIC that lost only one half of its neighbour
    // would fail too.
    EXPECT_EQ(nic->peerDevId(), c.forgets ? "" : c.peerDevId) << c.peerDevId << " " << c.peerIntf;
    EXPECT_EQ(nic->peerIntf(), c.forgets ? "" : c.peerIntf) << c.peerDevId << " " << c.peerIntf;
  }
}

TEST(DoCreateIntfToEsxMapTest, AnExistingEntryIsResetInOrderAndKeepsItsLink) {
  World w;
  w.build();
  auto const entry = w.vi->intfToEsxMapIs("Ethernet1");
  // Each field gets a value other than the one the reset writes, so that each write is a real
  // change and shows up in the watch.
  entry->lagNameIs("Port-Channel1");
  entry->hostRefIs("host-1");
  entry->cleanupIntfStatusIs(true);
  entry->vmnicKeyIs("vmnic0");
  entry->nwInfoRspCntIs(3);
  entry->nwInfoReqCntIs(4);
  entry->cleanupAfterIs(2);
  entry->linkUpIs(true);
  // Attached only now, so the writes above are not recorded.
  Orb::Ptr<MapEntryWatch> const watch(new MapEntryWatch(entry));
  // The same object comes back: the entry is reset in place, and holders of a pointer to it see
  // the blank values.
  EXPECT_EQ(w.sm->doCreateIntfToEsxMap("Ethernet1"), entry);
  EXPECT_EQ(watch->seen, (std::vector<std::string>{"lagName", "hostRef", "cleanupIntfStatus", "vmnicKey",
                                                   "nwInfoRspCnt", "nwInfoReqCnt", "cleanupAfter"}));
  EXPECT_EQ(entry->lagName(), "");
  EXPECT_EQ(entry->hostRef(), "");
  EXPECT_EQ(entry->vmnicKey(), "");
  EXPECT_FALSE(entry->cleanupIntfStatus());
  EXPECT_EQ(entry->cleanupAfter(), 0);
  EXPECT_EQ(entry->nwInfoRspCnt(), 0);
  EXPECT_EQ(entry->nwInfoReqCnt(), 0);
  EXPECT_TRUE(entry->linkUp());
}

// Ethernet1 stands alone and Ethernet5 is a member of Port-Channel1, so both kinds of watcher
// exist when the machine goes.
TEST(HostNwInfoSmTeardownTest, ReleasingTheMachineDropsTheWatchersWithoutTheirCleanUp) {
  World w;
  w.cdpIntf("Ethernet1");
  w.eth("Ethernet1");
  w.cdpLag("Port-Channel1");
  w.portChannel("Port-Channel1", {"Ethernet5"});
  w.build();
  {
    // The inner block ends this reference before the machine is released; held longer, it would
    // keep the watcher alive past its owner.
    Orb::Ptr<EthIntfStatusSm> const eth = w.sm->ethIntfStatusSm(Lan::IntfId("Ethernet1"));
    // The watcher maps are among orbParts(), so switching the machine switches its watchers with
    // it, in both directions.
    w.sm->hasNotificationActiveIs(false);
    EXPECT_FALSE(eth->hasNotificationActive());
    w.sm->hasNotificationActiveIs(true);
    EXPECT_TRUE(eth->hasNotificationActive());
  }
  w.sm = nullptr;
  // The entries outlive the watchers: teardown ends the watching but leaves the session status and
  // the map as they were.
  for (char const* name : {"Ethernet1", "Ethernet5", "Port-Channel1"}) EXPECT_TRUE(w.status->intfStatus(name)) << name;
  EXPECT_TRUE(w.mapEntry("Ethernet1"));
  EXPECT_TRUE(w.mapEntry("Ethernet5"));
  // Nothing follows the link any more.
  w.phy->intfStatus(Lan::IntfId("Ethernet1"))->linkStatusIs(Interface::LinkStatus::down);
  // A living watcher would have flagged the entry for the countdown when the link went down, so a
  // clear flag shows that the watcher is gone.
  EXPECT_FALSE(w.mapEntry("Ethernet1")->cleanupIntfStatus());
}

}  // namespace
}  // namespace GuestWatch::HostsTest
