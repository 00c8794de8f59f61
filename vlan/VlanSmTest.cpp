// The VLAN state machine as built: bound to its watched inputs, inert, switched on with its reactors.
#include <gtest/gtest.h>

#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"
#include "platform/switch/AllowedVlans.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vlan/VlanSm.h"

namespace GuestWatch::Vlan {
namespace {

struct VlanSmTest : ::testing::Test {
  Orb::TestLoop testLoop;

  VlanSm::Ptr make(bool withWatchedInputs) {
    return vlanSmFactory({.vi = withWatchedInputs ? vi : nullptr,
                          .viConfig = withWatchedInputs ? viConfig : nullptr,
                          .status = withWatchedInputs ? status : nullptr,
                          .dynAllowedVlans = allowed,
                          .vlanIdSet = vlanIdSet,
                          .bridgingConfig = bridgingConfig,
                          .netStatus = netStatus,
                          .soapThread = nullptr,
                          .vlanMembersTable = table});
  }

  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  VmwareVI::ViConfig::Ptr viConfig{new VmwareVI::ViConfig("viConfig")};
  Status::Ptr status{new Status("abc")};
  Bridging::Input::AllowedVlans::Ptr allowed{new Bridging::Input::AllowedVlans("guestwatch-abc")};
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet{new Bridging::Input::VlanIdSet("guestwatch-abc")};
  Orb::Ptr<Bridging::Config> bridgingConfig{new Bridging::Config("config")};
  Orb::Ptr<System::NetStatus> netStatus{new System::NetStatus("status")};
  VlanMembersTable::Ptr table{vlanMembersTableFactory("vlantable")};
};

TEST_F(VlanSmTest, BuiltInertOnItsInputsWithItsNotificationsOn) {
  VlanSm::Ptr const sm = make(true);
  EXPECT_EQ(sm->vi(), vi);
  EXPECT_EQ(sm->viConfig(), viConfig);
  EXPECT_EQ(sm->status(), status);
  EXPECT_EQ(sm->dynAllowedVlans(), allowed);
  EXPECT_EQ(sm->vlanIdSet(), vlanIdSet);
  EXPECT_EQ(sm->bridgingConfig(), bridgingConfig);
  EXPECT_EQ(sm->netStatus(), netStatus);
  EXPECT_EQ(sm->vlanMembersTable(), table);
  EXPECT_FALSE(sm->initialized());
  EXPECT_TRUE(sm->hasNotificationActive());
  EXPECT_EQ(vi->orbNotifieeCount(), 1u);
  EXPECT_EQ(viConfig->orbNotifieeCount(), 1u);
  EXPECT_EQ(status->orbNotifieeCount(), 1u);
}

TEST_F(VlanSmTest, AbsentWatchedInputsGetNoReactor) {
  VlanSm::Ptr const sm = make(false);
  EXPECT_FALSE(sm->vi());
  EXPECT_FALSE(sm->viConfig());
  EXPECT_FALSE(sm->status());
  sm->hasNotificationActiveIs(false);
  EXPECT_FALSE(sm->hasNotificationActive());
}

TEST_F(VlanSmTest, SwitchingReachesTheReactorsAndReleasingUnbindsThem) {
  VlanSm::Ptr sm = make(true);
  sm->hasNotificationActiveIs(false);
  EXPECT_EQ(vi->orbNotifieeCount(), 0u);
  EXPECT_EQ(status->orbNotifieeCount(), 0u);
  sm->hasNotificationActiveIs(true);
  EXPECT_EQ(viConfig->orbNotifieeCount(), 1u);
  sm = nullptr;
  EXPECT_EQ(vi->orbNotifieeCount(), 0u);
  EXPECT_EQ(viConfig->orbNotifieeCount(), 0u);
  EXPECT_EQ(status->orbNotifieeCount(), 0u);
}

TEST(VlanMembersTableTest, EntriesAreNamedByTheirIdAndWalkedInAscendingOrder) {
  VlanMembersTable::Ptr const table = vlanMembersTableFactory("vlantable");
  for (Orb::U16 id : {300, 1, 4094}) table->vlanMembersIs(id, id)->intfsIs("Ethernet1", true);
  std::vector<Orb::U16> ids;
  for (auto it = table->vlanMembersIteratorConst(); it; ++it) ids.push_back(it->vlanId());
  EXPECT_EQ(ids, (std::vector<Orb::U16>{1, 300, 4094}));
  EXPECT_EQ(table->vlanMembers(300)->name(), "300");
  EXPECT_EQ(table->vlanMembers(300)->parent(), table.ptr());
  EXPECT_TRUE(table->vlanMembers(1)->intfs("Ethernet1"));
  EXPECT_EQ(vlanMembersFactory("7", 7)->vlanId(), 7);
}

}  // namespace
}  // namespace GuestWatch::Vlan
