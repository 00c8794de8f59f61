// The root state machine: what it builds at start, in which order, and how its children are kept,
// replaced, switched and released.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/AgentWorld.h"
#include "agent/ConfigSm.h"
#include "hosts/HostNwInfoSm.h"
#include "session/SessAgentSm.h"
#include "vlan/VlanSm.h"
#include "vshield/VShieldSessionAgentSm.h"

namespace GuestWatch::Test {
namespace {

struct RootSmTest : AgentWorld {
  RootSmTest() {
    configure();
    start();
  }
  std::size_t traceIndex(std::string const& message) const {
    auto const& records = capture.records();
    auto it = std::find_if(records.begin(), records.end(), [&](auto const& r) { return r.message == message; });
    return static_cast<std::size_t>(it - records.begin());
  }
};

TEST_F(RootSmTest, StartBuildsTheChildrenInOrderOnTheFirstConnection) {
  std::vector<std::string> const order = {
      "RootSm::handleInitialized()",
      "CdpThread void GuestWatch::SessAgentSm::handleInitialized()",
      "void GuestWatch::GuestWatchSessSm::handleInitialized()",
      "void GuestWatch::HostNwInfoSm::handleInitialized()",
      "ConfigSm::handleInitialized",
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    ASSERT_LT(traceIndex(order[i]), capture.records().size()) << order[i];
    if (i > 0) {
      EXPECT_LT(traceIndex(order[i - 1]), traceIndex(order[i])) << order[i];
    }
  }

  RootSm& r = *root();
  Status::Ptr const s = status();
  VmwareVI::SoapThread::Ptr const soap = r.cdpSessAgentSm()->soapThread();
  ASSERT_TRUE(soap);
  EXPECT_EQ(soap->wakeUpTime(), 1000.0);
  EXPECT_EQ(r.cdpSessAgentSm()->instance(), "CdpThread");
  EXPECT_EQ(r.cdpSessAgentSm()->sessionStatus(), s->vCenterSessionStatus());
  EXPECT_EQ(r.vlanSm()->soapThread(), soap);
  EXPECT_EQ(r.vlanSm()->vlanMembersTable()->name(), "vlantable");
  EXPECT_EQ(r.vlanSm()->viConfig(), sessionConfig()->entityPtr("viConfig"));
  EXPECT_TRUE(r.vlanSm()->hasNotificationActive());
  EXPECT_FALSE(r.vlanSm()->initialized());
  EXPECT_EQ(r.guestWatchSessSm()->soapThread(), soap);
  EXPECT_FALSE(r.guestWatchSessSm()->restThread());
  EXPECT_EQ(r.hostNwInfoSm()->guestWatchSessSm(), r.guestWatchSessSm());
  EXPECT_EQ(r.hostNwInfoSm()->soapThread(), soap);
  EXPECT_EQ(r.configSm()->root(), &r);
  EXPECT_FALSE(r.vShieldSessionAgentSm());
  EXPECT_FALSE(r.updateSessAgentSm());
  EXPECT_TRUE(r.hasNotificationActive());
}

TEST_F(RootSmTest, AChildIsKeptOnItsInputsAndReplacedOnAnyOther) {
  RootSm& r = *root();
  Vlan::VlanSm::Ptr const vlan = r.vlanSm();
  EXPECT_EQ(r.vlanSmIs(vlan->vi(), vlan->viConfig(), vlan->status(), vlan->dynAllowedVlans(), vlan->vlanIdSet(),
                       vlan->bridgingConfig(), vlan->netStatus(), vlan->soapThread(), vlan->vlanMembersTable()),
            vlan);

  Vlan::VlanSm::Ptr const other =
      r.vlanSmIs(vlan->vi(), vlan->viConfig(), vlan->status(), vlan->dynAllowedVlans(), vlan->vlanIdSet(),
                 vlan->bridgingConfig(), vlan->netStatus(), newSoapThread(), vlan->vlanMembersTable());
  EXPECT_NE(other, vlan);
  EXPECT_EQ(r.vlanSm(), other);
  EXPECT_TRUE(other->hasNotificationActive());
  EXPECT_FALSE(other->initialized());
  // Released, not switched off.
  EXPECT_TRUE(vlan->hasNotificationActive());
}

TEST_F(RootSmTest, APollDriverIsReboundToANewSessionStatusAndReplacedOnlyForAnotherThread) {
  RootSm& r = *root();
  auto const s1 = VmwareVI::sessionStatusFactory("s1");
  auto const s2 = VmwareVI::sessionStatusFactory("s2");
  auto const thread = newSoapThread();
  auto const clock = Orb::activityManager()->config()->clock();
  SessAgentSm::Ptr const driver = r.updateSessAgentSmIs("UpdateThread", s1, thread, clock);

  EXPECT_EQ(r.updateSessAgentSmIs("UpdateThread", s2, thread, clock), driver);
  EXPECT_EQ(driver->sessionStatus(), s2);

  SessAgentSm::Ptr const replaced = r.updateSessAgentSmIs("UpdateThread", s1, newSoapThread(), clock);
  EXPECT_NE(replaced, driver);
  EXPECT_EQ(replaced->sessionStatus(), s1);
  EXPECT_EQ(driver->sessionStatus(), s1);
}

TEST_F(RootSmTest, ASecondInitialisationReplacesTheChildrenWhoseInputsChangedAndKeepsTheWatcher) {
  RootSm& r = *root();
  auto const vlan = r.vlanSm();
  auto const cdp = r.cdpSessAgentSm();
  auto const session = r.guestWatchSessSm();
  auto const host = r.hostNwInfoSm();
  auto const config = r.configSm();
  r.handleInitialized();
  EXPECT_NE(r.vlanSm(), vlan);
  EXPECT_NE(r.cdpSessAgentSm(), cdp);
  EXPECT_NE(r.guestWatchSessSm(), session);
  EXPECT_NE(r.hostNwInfoSm(), host);
  EXPECT_EQ(r.configSm(), config);
}

TEST_F(RootSmTest, SwitchingReachesTheEnableReactorAndEveryChild) {
  RootSm& r = *root();
  std::vector<Orb::Ptr<Orb::PtrInterface>> const children = {r.configSm(), r.cdpSessAgentSm(), r.hostNwInfoSm(),
                                                             r.guestWatchSessSm(), r.vlanSm()};
  r.hasNotificationActiveIs(false);
  for (auto const& child : children) EXPECT_FALSE(child->hasNotificationActive());
  // Switched off, the root no longer hears its enable entry.
  enableDir()->entityDel(kSlice);
  EXPECT_TRUE(running());

  r.hasNotificationActiveIs(true);
  for (auto const& child : children) EXPECT_TRUE(child->hasNotificationActive());
}

TEST_F(RootSmTest, ReleasingTheRootSwitchesOffAndReleasesEveryChild) {
  vsConfigIs("sim:vshield", "admin", "secret");
  status()->vCenterSessionStatus()->sessionStateIs(VmwareVI::kSessionConnected);
  RootSm& r = *root();
  std::vector<Orb::Ptr<Orb::PtrInterface>> const children = {
      r.configSm(),     r.vShieldSessionAgentSm(), r.cdpSessAgentSm(), r.updateSessAgentSm(),
      r.hostNwInfoSm(), r.guestWatchSessSm(),      r.vlanSm()};
  for (auto const& child : children) ASSERT_TRUE(child);
  Orb::Ptr<Orb::PtrInterface> const& session = children[5];
  agent = nullptr;
  for (auto const& child : children) {
    EXPECT_FALSE(child->hasNotificationActive());
    // Only ours are left; the session also has the host machine's, which we hold too.
    EXPECT_EQ(child->references(), child == session ? 2u : 1u) << Orb::demangle(typeid(*child));
  }
}

}  // namespace
}  // namespace GuestWatch::Test
