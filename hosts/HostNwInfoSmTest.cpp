// The host network-information machine as its owner builds it: reactors on the watched inputs that are
// present, the inputs read back for the keep-or-rebuild comparison, start-up and switching.
#include "hosts/HostNwInfoSm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SwitchBridging.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Trace.h"
#include "platform/status/Status.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/GuestWatchSessSm.h"

namespace {

using GuestWatch::HostNwInfoSm;
using Orb::Ptr;

struct HostNwInfoSmTest : ::testing::Test {
  HostNwInfoSmTest() { Orb::activityManager()->resetForTest(true, 0.0); }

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
  Ptr<Interface::AllEthPhyIntfStatusDir const> phy{new Interface::AllEthPhyIntfStatusDir("phy")};
  Ptr<Cdp::CdpConfig const> cdp{new Cdp::CdpConfig("cdp")};
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Ptr<Interface::EthLagIntfStatusDir const> lag{new Interface::EthLagIntfStatusDir("lag")};
  Ptr<Orb::Clock const> clock = Orb::activityManager()->config()->clock();
};

TEST_F(HostNwInfoSmTest, InputsReadBackAsGivenAndWatchedOnesThroughTheirReactors) {
  auto const sm = build(true);
  EXPECT_EQ(sm->bridgingConfig(), bridging);
  EXPECT_EQ(sm->status(), status);
  EXPECT_EQ(sm->vi(), vi);
  EXPECT_EQ(sm->ethPhyIntfStatusDir(), phy);
  EXPECT_EQ(sm->cdpConfig(), cdp);
  EXPECT_EQ(sm->ethLagIntfStatusDir(), lag);
  EXPECT_EQ(sm->clock(), clock);

  auto const bare = build(false);
  EXPECT_EQ(bare->ethPhyIntfStatusDir(), nullptr);
  EXPECT_EQ(bare->cdpConfig(), nullptr);
  EXPECT_EQ(bare->ethLagIntfStatusDir(), nullptr);
  EXPECT_EQ(bare->clock(), nullptr);
  EXPECT_EQ(bare->vi(), vi);
}

TEST_F(HostNwInfoSmTest, FactoryInitialisesThenSwitchesOn) {
  Orb::traceSettingsIs("GuestWatch/8");
  Orb::TraceCapture capture;
  auto const sm = build(true);
  Orb::traceSettingsIs("");
  EXPECT_TRUE(sm->initialized());
  EXPECT_TRUE(sm->hasNotificationActive());
  std::vector<std::string> texts;
  for (auto const& r : capture.records())
    if (r.file == Orb::String8("GuestWatchSessSm")) texts.push_back(r.message.stringValue());
  EXPECT_EQ(texts, (std::vector<std::string>{"void GuestWatch::HostNwInfoSm::handleInitialized()",
                                             "HostNwInfoSm::handleCdpLagNames()", "Done initializing"}));

  sm->hasNotificationActiveIs(false);
  EXPECT_FALSE(sm->hasNotificationActive());
  sm->orbDoZombieReactors(true);
  EXPECT_TRUE(sm->orbMarkedForDeletion());
}

TEST_F(HostNwInfoSmTest, AnOwnerBuildingItInlineFindsItUninitialised) {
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
  sm->handleInitialized();
  EXPECT_TRUE(sm->initialized());
}

}  // namespace
