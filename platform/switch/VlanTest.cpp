/*
 * Checks the limits of the VLAN and VXLAN identifiers. VLAN ids are refused outside 1..4094, by
 * exception from integers and by an empty optional from text, while a VNI takes every 32-bit value
 * and treats 0 as none.
 */
#include <gtest/gtest.h>

#include "platform/orb/Exception.h"
#include "platform/switch/Vlan.h"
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
  // Both 65537 and -65535 would become 1 in 16 bits, so they are refused only if the test comes
  // before the narrowing.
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

TEST(VlanIdTest, ParsesOnlyTheDecimalTextOfAnIdInRange) {
  EXPECT_EQ(VlanId::parse("1"), VlanId(1));
  EXPECT_EQ(VlanId::parse("4094"), VlanId(4094));
  for (char const* bad : {"", "0", "4095", "65537", "-1", "+5", " 5", "5 ", "5a", "0x10"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(VlanId::parse(bad));
  }
}

TEST(VniOrNoneTest, ParsesEvery32BitValueAndNothingElse) {
  EXPECT_EQ(Vxlan::VniOrNone::parse("0"), Vxlan::VniOrNone());
  EXPECT_EQ(Vxlan::VniOrNone::parse("4294967295"), Vxlan::VniOrNone(4294967295u));
  // 4294967296 is one more than 32 bits can hold and must fail, not wrap round to 0, which would
  // read as none.
  for (char const* bad : {"", "4294967296", "-1", "12 ", "x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Vxlan::VniOrNone::parse(bad));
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
