// Binding a segment's port group to its logical switch and to its switch's VTEP, whatever the order in which
// the segment, the port group, its switch reference and the VTEP arrive.
#include "vxlan/LogicalSwitchResolvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vxlan/VxlanTestSupport.h"

namespace {

using namespace GuestWatch;
using Strings = std::vector<std::string>;

constexpr char kLs[] = "virtualwire-1";
constexpr char kPg[] = "dvportgroup-1";

struct Arrivals : VxlanTest::Session {
  SessionTest::Traces traces;
  std::map<std::string, std::function<void()>> const steps = {
      {"segment", [this] { segment(kLs, {kPg}); }},
      {"portGroup", [this] { portGroup(kPg); }},
      {"switchRef", [this] { vi.portGroup(kPg)->switchRefIs("dvs-1"); }},
      {"vtep", [this] { vtep("dvs-1"); }},
  };
  Strings resolving() const {
    Strings found;
    for (auto const& m : traces.messages())
      if (m.starts_with("Resolving") || m.starts_with("Found VTEP")) found.push_back(m);
    return found;
  }
};

// Every order of the four arrivals (a switch reference comes with its port group's machine, so after it).
std::vector<Strings> orders() {
  Strings order = {"portGroup", "segment", "switchRef", "vtep"};
  std::vector<Strings> all;
  do {
    auto const at = [&](char const* s) { return std::find(order.begin(), order.end(), s); };
    if (at("portGroup") < at("switchRef")) all.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return all;
}

std::string joined(Strings const& s) {
  std::string text;
  for (auto const& x : s) text += x + " ";
  return text;
}

TEST(LogicalSwitchResolversTest, EveryArrivalOrderBindsFullyAndLeavesNoResolver) {
  auto const all = orders();
  ASSERT_EQ(all.size(), 12u);
  for (auto const& order : all) {
    SCOPED_TRACE(joined(order));
    Arrivals a;
    for (auto const& step : order) a.steps.at(step)();
    auto const role = a.boundRole(kLs, kPg);
    ASSERT_TRUE(role);
    EXPECT_EQ(role->vtep(), a.status.vtep("dvs-1"));
    EXPECT_EQ(a.resolvers(kLs), 0u);
    // Everything present when the segment comes: bound at once, nothing waited for.
    if (order.back() == "segment") {
      EXPECT_EQ(a.resolving(), Strings{});
    }
  }
}

TEST(LogicalSwitchResolversTest, EachResolverTracesItsResolution) {
  Arrivals a;
  for (auto const* step : {"segment", "portGroup", "switchRef", "vtep"}) a.steps.at(step)();
  EXPECT_EQ(a.resolving(),
            (Strings{"Resolving pg dvportgroup-1 to logical switch ", "Found VTEP switchRef dvs-1 for dvportgroup-1",
                     "Resolving vtep dvs-1 to portgroup"}));
}

// The segment drops the name while one resolver waits; whatever arrives later binds nothing.
TEST(LogicalSwitchResolversTest, ANameLeavingWhileAResolverWaitsLeavesNoRoleAndNoResolver) {
  Strings const order = {"segment", "portGroup", "switchRef", "vtep"};
  for (std::size_t waitingAt = 1; waitingAt < order.size(); ++waitingAt) {
    SCOPED_TRACE(order[waitingAt]);
    Arrivals a;
    for (std::size_t i = 0; i < waitingAt; ++i) a.steps.at(order[i])();
    ASSERT_EQ(a.resolvers(kLs), 1u);
    a.vs->vxlanSegment(kLs)->dvsPortGroupDel(kPg);
    EXPECT_EQ(a.resolvers(kLs), 0u);
    for (std::size_t i = waitingAt; i < order.size(); ++i) a.steps.at(order[i])();
    EXPECT_EQ(a.status.logicalSwitch(kLs)->roles(), 0u);
    EXPECT_EQ(a.roleKind(kPg), int(PortGroupRole::kStandardKind));
    EXPECT_EQ(a.resolvers(kLs), 0u);
  }
}

TEST(LogicalSwitchResolversTest, TwoPortGroupsOfOneSwitchBothBindToItsVtep) {
  VxlanTest::Session s;
  s.segment(kLs, {"pg-a", "pg-b"});
  s.portGroup("pg-a", "dvs-1");
  s.portGroup("pg-b", "dvs-1");
  EXPECT_EQ(s.resolvers(kLs), 2u);
  s.vtep("dvs-1");
  for (auto const* pg : {"pg-a", "pg-b"}) {
    SCOPED_TRACE(pg);
    ASSERT_TRUE(s.boundRole(kLs, pg));
    EXPECT_EQ(s.boundRole(kLs, pg)->vtep(), s.status.vtep("dvs-1"));
  }
  EXPECT_EQ(s.resolvers(kLs), 0u);
}

TEST(LogicalSwitchResolversTest, AnotherSwitchsVtepOrAnEmptySwitchRefKeepsTheResolverWaiting) {
  VxlanTest::Session s;
  s.segment(kLs, {kPg});
  s.portGroup(kPg);
  auto const ls = s.logicalSwitchSm(kLs);
  ASSERT_TRUE(ls->vtepSwitchRefResolverSm(kPg));
  s.status.portGroup(kPg)->switchRefIs("");
  EXPECT_TRUE(ls->vtepSwitchRefResolverSm(kPg));
  s.vi.portGroup(kPg)->switchRefIs("dvs-1");
  EXPECT_FALSE(ls->vtepSwitchRefResolverSm(kPg));
  ASSERT_TRUE(ls->vtepResolverSm(kPg));
  s.vtep("dvs-2");
  EXPECT_TRUE(ls->vtepResolverSm(kPg));
  EXPECT_FALSE(s.boundRole(kLs, kPg)->vtep());
  s.vtep("dvs-1");
  EXPECT_FALSE(ls->vtepResolverSm(kPg));
  EXPECT_EQ(s.boundRole(kLs, kPg)->vtep(), s.status.vtep("dvs-1"));
}

// The VTEP port group leaving and coming back: the roles bound to the VTEP that went wait for the new one.
TEST(LogicalSwitchResolversTest, AVtepMadeAgainTakesTheRolesOfTheOneThatWent) {
  VxlanTest::Session s;
  s.segment(kLs, {kPg, "pg-b"});
  s.portGroup(kPg, "dvs-1");
  s.portGroup("pg-b", "dvs-2");
  s.vtep("dvs-1");
  s.vtep("dvs-2");
  auto const other = s.status.vtep("dvs-2");
  s.vi.portGroupDel("vmk-dvs-1");
  ASSERT_FALSE(s.status.vtep("dvs-1"));
  EXPECT_FALSE(s.boundRole(kLs, kPg)->vtep());
  EXPECT_EQ(s.logicalSwitchSm(kLs)->vtepResolverSms(), 1u);
  EXPECT_EQ(s.boundRole(kLs, "pg-b")->vtep(), other);
  s.vtep("dvs-1");
  EXPECT_EQ(s.boundRole(kLs, kPg)->vtep(), s.status.vtep("dvs-1"));
  EXPECT_EQ(s.resolvers(kLs), 0u);
}

// A resolver under a kept key on another object (the port group went and came back) is replaced, not refused.
TEST(LogicalSwitchResolversTest, AnotherObjectUnderAWaitingKeyReplacesTheResolver) {
  VxlanTest::Session s;
  s.segment(kLs, {kPg});
  s.portGroup(kPg);
  auto const ls = s.logicalSwitchSm(kLs);
  auto const first = ls->vtepSwitchRefResolverSm(kPg);
  ASSERT_TRUE(first);
  Orb::Ptr<GuestWatch::PortGroup const> const fresh(new GuestWatch::PortGroup(kPg));
  auto const replaced = ls->vtepSwitchRefResolverSmIs(fresh);
  EXPECT_NE(replaced, first);
  EXPECT_EQ(replaced->inputs().portGroup.value, fresh);
  EXPECT_EQ(ls->vtepSwitchRefResolverSm(kPg), replaced);
}

}  // namespace
