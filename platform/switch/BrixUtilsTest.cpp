/*
 * Checks VLAN set membership and the reading and writing of range texts. One helper parses a text
 * into a new set, and another compares two sets id by id, so a round trip is judged by members as
 * well as by text. The tests for refused and outside ids start from a set that holds 7, which
 * shows both unwanted additions and lost members.
 */
#include "platform/switch/BrixUtils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using BrixUtils::computeVlanSet;
using BrixUtils::VlanIdSet;
using BrixUtils::vlanSetToString;

VlanIdSet::Ptr setOf(Orb::String8 const& text) {
  VlanIdSet::Ptr set(new VlanIdSet());
  auto const result = computeVlanSet(set, text);
  // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
  // function that returns one.
  EXPECT_TRUE(result.ok()) << result.error;
  return set;
}

bool sameMembers(VlanIdSet const& a, VlanIdSet const& b) {
  // The counter is wider than U16 on purpose: a U16 would wrap from 65535 to 0 and the loop would
  // not end.
  for (unsigned id = 0; id <= std::numeric_limits<Orb::U16>::max(); ++id) {
    if (a.vlan(static_cast<Orb::U16>(id)) != b.vlan(static_cast<Orb::U16>(id))) return false;
  }
  return true;
}

TEST(VlanIdSetTest, OnlyIdsOneTo4094AreMembers) {
  VlanIdSet set;
  EXPECT_TRUE(set.empty());
  // Offers all 65536 values; 0 and 4095 to 65535, which is 61442 of them, must be ignored, leaving
  // 4094.
  for (unsigned id = 0; id <= std::numeric_limits<Orb::U16>::max(); ++id) set.doAdd(static_cast<Orb::U16>(id));
  EXPECT_EQ(set.count(), 4094u);
  for (unsigned id = 0; id <= std::numeric_limits<Orb::U16>::max(); ++id) {
    EXPECT_EQ(set.vlan(static_cast<Orb::U16>(id)), id >= 1 && id <= 4094) << id;
  }
}

TEST(VlanIdSetTest, AddRemoveAndClear) {
  VlanIdSet set;
  set.doAdd(1);
  set.doAdd(4094);
  // A repeated add counts once, so the count below is 2.
  set.doAdd(4094);
  EXPECT_EQ(set.count(), 2u);
  set.doRemove(1);
  set.doRemove(2);  // not a member
  set.doRemove(0);  // never one
  EXPECT_FALSE(set.vlan(1));
  EXPECT_TRUE(set.vlan(4094));
  EXPECT_EQ(set.multiRangeString(), "4094");
  set.doClear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.multiRangeString(), "");
}

TEST(VlanTextTest, TextsGiveTheirCanonicalForm) {
  struct Case {
    char const* text;
    char const* canonical;
  };
  // Covers blanks, leading zeros, order and overlap. "010" is read as decimal 10, "1,2" becomes
  // "1-2" because two neighbours already form a run, and "1-3,2-6,6" merges into "1-6".
  Case const cases[] = {
      {"", ""},
      {" \t ", ""},
      {"10", "10"},
      {"010", "10"},
      {"1-100,200", "1-100,200"},
      {"5,20,100", "5,20,100"},
      {"100,5,20", "5,20,100"},
      {"1,300,4094", "1,300,4094"},
      {" 1 , 3 - 5 ,7 ", "1,3-5,7"},
      {"1,2", "1-2"},
      {"7,9,10,1-3", "1-3,7,9-10"},
      {"1-3,2-6,6", "1-6"},
      {"10-10", "10"},
      {"4094,1", "1,4094"},
      {"1-4094", "1-4094"},
      {"1-4093,4094", "1-4094"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    VlanIdSet::Ptr const set = setOf(c.text);
    EXPECT_EQ(vlanSetToString(set), c.canonical);
    EXPECT_EQ(set->multiRangeString(), c.canonical);
    // The canonical text reads back into the same set.
    EXPECT_TRUE(sameMembers(*set, *setOf(c.canonical)));
  }
}

TEST(VlanTextTest, PatternedSetsRoundTrip) {
  // Lone ids, pairs and longer runs side by side, up to both ends of the range.
  for (unsigned period : {2u, 3u, 5u, 7u}) {
    SCOPED_TRACE(period);
    VlanIdSet::Ptr const set(new VlanIdSet());
    for (unsigned id = 1; id <= 4094; ++id) {
      // Multiples of the period are left out unless 11 divides them. With period 2 this gives
      // "19,21-23,25" around 22; with period 3 it gives pairs such as "1-2,4-5" and the longer run
      // "31-35".
      if (id % period != 0 || id % 11 == 0) set->doAdd(static_cast<Orb::U16>(id));
    }
    Orb::String8 const text = vlanSetToString(set);
    VlanIdSet::Ptr const back = setOf(text);
    EXPECT_TRUE(sameMembers(*set, *back));
    EXPECT_EQ(vlanSetToString(back), text);
  }
}

TEST(VlanTextTest, CallsAccumulate) {
  VlanIdSet::Ptr const set = setOf("1-3");
  EXPECT_TRUE(computeVlanSet(set, "10").ok());
  // An empty text is a success that adds nothing, so the set keeps 1-3 and 10.
  EXPECT_TRUE(computeVlanSet(set, "").ok());
  EXPECT_TRUE(computeVlanSet(set, "4").ok());
  EXPECT_EQ(vlanSetToString(set), "1-4,10");
}

TEST(VlanTextTest, RefusedTextAddsNothingAndSaysWhy) {
  struct Case {
    char const* text;
    char const* error;
  };
  // The text splits at the first dash: "-5" has an empty first id, and "1-2-3" has "2-3" as its
  // second. The twenty-digit number overflows but is still reported as out of range, not as
  // invalid. In the last case 1-10 reads well, yet is not added because a later item fails.
  Case const cases[] = {
      {"abc", "invalid VLAN item \"abc\" in \"abc\""},
      {"1,,2", "invalid VLAN item \"\" in \"1,,2\""},
      {"1,", "invalid VLAN item \"\" in \"1,\""},
      {",1", "invalid VLAN item \"\" in \",1\""},
      {"1 2", "invalid VLAN item \"1 2\" in \"1 2\""},
      {"1;2", "invalid VLAN item \"1;2\" in \"1;2\""},
      {"+5", "invalid VLAN item \"+5\" in \"+5\""},
      {"-5", "invalid VLAN item \"-5\" in \"-5\""},
      {"5-", "invalid VLAN item \"5-\" in \"5-\""},
      {"1-2-3", "invalid VLAN item \"1-2-3\" in \"1-2-3\""},
      {"native", "invalid VLAN item \"native\" in \"native\""},
      {"0", "VLAN 0 out of range 1-4094 in \"0\""},
      {"4095", "VLAN 4095 out of range 1-4094 in \"4095\""},
      {"10, 0-20", "VLAN 0 out of range 1-4094 in \"10, 0-20\""},
      {"1-4095", "VLAN 4095 out of range 1-4094 in \"1-4095\""},
      {"65537", "VLAN 65537 out of range 1-4094 in \"65537\""},
      {"99999999999999999999", "VLAN 99999999999999999999 out of range 1-4094 in \"99999999999999999999\""},
      {"20-10", "VLAN range \"20-10\" runs backwards in \"20-10\""},
      {"1-10, 30 - 20", "VLAN range \"30 - 20\" runs backwards in \"1-10, 30 - 20\""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    VlanIdSet::Ptr const set = setOf("7");
    auto const result = computeVlanSet(set, c.text);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(vlanSetToString(set), "7");
  }
}

// vCenter's texts: ids outside 1..4094 are left out and said so; a malformed text still adds nothing.
TEST(VlanTextTest, OutsideIdsDroppedKeepWhatLiesWithin) {
  struct Case {
    char const* text;
    char const* set;
    bool dropped;
    bool ok;
  };
  // "4095-5000" clips to first 4095 and last 4094, so nothing is added, though the ids count as
  // dropped. "-1" is malformed, not a negative id. "10,0-x" is refused as a whole, so 10 is not
  // added and dropped stays false.
  Case const cases[] = {
      {"0-4094", "1-4094", true, true},  {"0", "7", true, true},         {"4095", "7", true, true},
      {"1-10,5000", "1-10", true, true}, {"4095-5000", "7", true, true}, {"99999999999999999999", "7", true, true},
      {"3-5", "3-5,7", false, true},     {"", "7", false, true},         {"x", "7", false, false},
      {"-1", "7", false, false},         {"10,0-x", "7", false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    VlanIdSet::Ptr const set = setOf("7");
    auto const result = computeVlanSet(set, c.text, BrixUtils::OutsideIds::dropped);
    // Dropped ids do not make the result a failure; a caller has to look at dropped separately.
    EXPECT_EQ(result.ok(), c.ok) << result.error;
    EXPECT_EQ(result.dropped, c.dropped);
    EXPECT_EQ(vlanSetToString(set), c.set);
  }
}

TEST(VlanTextTest, NullSetIsRefusedAndReadsEmpty) {
  // A well-formed text is used so that only the null set can cause the refusal.
  EXPECT_FALSE(computeVlanSet(nullptr, "10"));
  EXPECT_EQ(vlanSetToString(nullptr), "");
}

}  // namespace
