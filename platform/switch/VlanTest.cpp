#include "platform/switch/Vlan.h"

#include <gtest/gtest.h>

#include "platform/orb/Exception.h"
#include "platform/switch/Vxlan.h"

namespace {

using Vlan::VlanId;

TEST(VlanIdTest, TakesEveryIdOfTheSwitchRange) {
  EXPECT_EQ(VlanId().value(), 1);
  EXPECT_EQ(VlanId(1).value(), 1);
  EXPECT_EQ(VlanId(Orb::U16{100}).value(), 100);
  EXPECT_EQ(VlanId(4094u).value(), 4094);
  EXPECT_LT(VlanId(99), VlanId(100));
}

TEST(VlanIdTest, RefusesIdsOutsideTheRangeBeforeNarrowing) {
  long long const values[] = {0, 4095, 4096, 65535, 65536 + 1, -1, -65535};
  for (long long v : values) {
    SCOPED_TRACE(v);
    try {
      VlanId const id(v);
      ADD_FAILURE() << "accepted as " << id;
    } catch (Orb::RangeException const& e) {
      EXPECT_STREQ(e.what(), "VlanId::value < 1 or > 4094 not allowed");
    }
  }
}

TEST(VniOrNoneTest, ZeroMeansNone) {
  EXPECT_TRUE(Vxlan::VniOrNone().isNone());
  EXPECT_EQ(Vxlan::VniOrNone().value(), 0u);
  Vxlan::VniOrNone const vni = 5001u;
  EXPECT_FALSE(vni.isNone());
  EXPECT_EQ(vni.value(), 5001u);
  EXPECT_EQ(vni, Vxlan::VniOrNone(5001u));
}

}  // namespace
