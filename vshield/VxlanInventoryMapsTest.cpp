// The working maps of the VXLAN views: segments of a pool, VTEP port group of each wire port group,
// VMkernel NIC of each host and port group.
#include "vshield/VxlanInventoryMaps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vshield/VxlanTestModel.h"

namespace GuestWatch {
namespace {

using Names = std::vector<std::string>;
using Pairs = std::map<std::string, std::string>;

// Keeps order and duplicates, so the tests can see both a wrong order and a segment listed twice.
Names keysOf(VxlanSegmentList const& list) {
  Names out;
  for (auto const& s : list) out.push_back(s->name().stringValue());
  return out;
}
// Reduces either map to plain strings, key to object name, so that a whole map can be compared at
// once and a surplus entry fails like a missing one.
template <class Map>
Pairs namesOf(Map const& map) {
  Pairs out;
  for (auto const& [key, value] : map) out[key.stringValue()] = value->name().stringValue();
  return out;
}

TEST(VxlanSegmentListTest, SegmentsAreChosenByTheirScopesDisplayName) {
  VxlanTest::Model m;
  m.scope("vdnscope-1", "tz-a");
  m.scope("vdnscope-2", "tz-b");
  m.scope("vdnscope-3", "tz-a");
  m.segment("virtualwire-1", "one", "vdnscope-1", {});
  // Refers to a scope that was not added, so this segment must be absent from the cases below,
  // including the one that asks for any scope.
  m.segment("virtualwire-2", "two", "vdnscope-gone", {});
  m.segment("virtualwire-3", "three", "vdnscope-2", {});
  m.segment("virtualwire-4", "four", "vdnscope-3", {});
  struct Case {
    char const* scope;
    Names segments;
  } const cases[] = {
      {"", {"virtualwire-1", "virtualwire-3", "virtualwire-4"}},  // a missing scope is never listed
      {"tz-a", {"virtualwire-1", "virtualwire-4"}},               // two scopes of one name
      {"tz-b", {"virtualwire-3"}},
      {"TZ-A", {}},
      {"tz-a ", {}},
  };
  // The match is exact: a different case or a trailing blank finds nothing, and "tz-a" gathers the
  // segments of both scopes that bear this name.
  for (auto const& c : cases) {
    VxlanSegmentList list;
    buildListOfVxlanSegmentsInScope(m.vs, c.scope, list);
    EXPECT_EQ(keysOf(list), c.segments) << '"' << c.scope << '"';
  }
}

TEST(VxlanSegmentListTest, BuildersAddToWhatTheyAreGiven) {
  VxlanTest::Model m;
  m.scope("s", "tz");
  m.segment("w", "one", "s", {});
  VxlanSegmentList list;
  buildListOfVxlanSegmentsInScope(m.vs, "", list);
  // The second call appends the same segment again, since a builder neither clears its list nor
  // looks for duplicates. A caller that wants one view's data has to start with an empty list.
  buildListOfVxlanSegmentsInScope(m.vs, "tz", list);
  EXPECT_EQ(keysOf(list), (Names{"w", "w"}));
}

// Covers references that are prefixes of one another, in both directions: "dvs-2" against
// "dvs-21", and "dvs-1" against "dvs-10". An empty reference fails even where the prefix matches,
// and the prefix must stand at the very start in the same case.
TEST(VtepPgOfSwitchTest, TheReferenceEndsAtADashOrTheEnd) {
  struct Case {
    char const* pgName;
    char const* switchRef;
    bool match;
  } const cases[] = {
      {"vxw-vmknicPg-dvs-2-120", "dvs-2", true},
      {"vxw-vmknicPg-dvs-2", "dvs-2", true},
      {"vxw-vmknicPg-dvs-21-120", "dvs-2", false},
      {"vxw-vmknicPg-dvs-10-120", "dvs-1", false},
      {"vxw-vmknicPg-dvs-1-120", "dvs-10", false},
      {"vxw-vmknicPg-dvs-2-120", "", false},
      {"vxw-vmknicPg-", "", false},
      {"vxw-vmknicPg-dvs", "dvs-2", false},
      {"dv-vxw-vmknicPg-dvs-2", "dvs-2", false},
      {"vxw-vmknicpg-dvs-2", "dvs-2", false},
  };
  for (auto const& c : cases)
    EXPECT_EQ(vtepPgOfSwitch(c.pgName, c.switchRef), c.match) << c.pgName << " / " << c.switchRef;
}

TEST(WirePgToVtepPgMapTest, EachWirePgGetsTheLastVtepPgOfItsOwnSwitch) {
  VxlanTest::Model m;
  m.scope("s", "tz");
  // The two VTEP port groups of dvs-2 stand apart, with another switch's between them, so "last"
  // has to mean the last of the same switch and not the last one seen.
  m.pg("vtep-2a", "vxw-vmknicPg-dvs-2-100", "dvs-2");
  m.pg("wire-2", "vxw-dvs-2-virtualwire-1", "dvs-2");
  m.pg("vtep-21", "vxw-vmknicPg-dvs-21-200", "dvs-21");
  m.pg("vtep-2b", "vxw-vmknicPg-dvs-2-101", "dvs-2");
  m.pg("wire-21", "vxw-dvs-21-virtualwire-2", "dvs-21");
  m.pg("wire-noswitch", "vxw-virtualwire-3", "");
  m.pg("wire-novtep", "vxw-dvs-9-virtualwire-4", "dvs-9");
  m.pg("lookalike-2", "vxw-vmknicPg-dvs-2-101-copy", "dvs-7");  // a plain port group of another switch
  // The last three have no switch, no VTEP port group on their switch, and no port group at all.
  // Each must be left out of the map without stopping the others.
  m.segment("w1", "one", "s", {"wire-2", "wire-21", "wire-noswitch", "wire-novtep", "wire-absent"});
  // Names wire-2 again with the value false; its entry stays the same.
  m.segment("w2", "two", "s", {"wire-2=false"});
  VxlanSegmentList list;
  buildListOfVxlanSegmentsInScope(m.vs, "", list);
  WirePgToVtepPgMap map;
  buildVirtualWirePgToVtepPgMap(m.vi, list, map);
  EXPECT_EQ(namesOf(map), (Pairs{{"wire-2", "vtep-2b"}, {"wire-21", "vtep-21"}}));

  WirePgToVtepPgMap none;
  // Without segments there are no wire port groups to start from, so the map stays empty although
  // the inventory holds VTEP port groups.
  buildVirtualWirePgToVtepPgMap(m.vi, {}, none);
  EXPECT_TRUE(none.empty());
}

// The port groups named here are not in the inventory: the map takes the reference as the NIC
// holds it and does not look it up. host-3 has no NIC and so gives no entry.
TEST(VtepPgToVmkMapTest, EveryNicOfEveryHostUnderHostAndPortGroup) {
  VxlanTest::Model m;
  m.host("host-1", "esx-01");
  m.vmk("host-1", "vmk0", "pg-mgmt");
  m.vmk("host-1", "vmk1", "vtep");
  m.vmk("host-1", "vmk2", "vtep");  // the later NIC on one port group wins
  m.vmk("host-1", "vmk3", "");
  m.host("host-2", "esx-02");
  m.vmk("host-2", "vmk1", "vtep");
  m.host("host-3", "esx-03");
  VtepPgToVmkMap map;
  buildVtepPgToVmkMap(m.vi, map);
  EXPECT_EQ(namesOf(map),
            (Pairs{{"host-1:pg-mgmt", "vmk0"}, {"host-1:vtep", "vmk2"}, {"host-1:", "vmk3"}, {"host-2:vtep", "vmk1"}}));
}

}  // namespace
}  // namespace GuestWatch
