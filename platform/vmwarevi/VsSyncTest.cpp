// Applying a read of the manager's configuration to the vShield model, a slice of changes at a time.
#include "platform/vmwarevi/VsSync.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VmwareVI;

// A configuration with `segments` segments "w0", "w1"... and one network scope.
std::shared_ptr<Data::VsConfiguration const> configuration(std::size_t segments, std::string const& scope = "s") {
  auto c = std::make_shared<Data::VsConfiguration>();
  c->networkScopes.emplace({Data::NetworkScope{scope, "tz", ""}});
  c->vxlanSegments.emplace();
  for (std::size_t i = 0; i < segments; ++i) {
    Data::VxlanSegment w;
    w.key = "w" + std::to_string(i);
    w.vni = 5000 + static_cast<Orb::U32>(i);
    w.dvsPortGroups = {"pg-" + std::to_string(i)};
    c->vxlanSegments->push_back(std::move(w));
  }
  return c;
}

// Each step makes at most its share of changes, removals first, in the order of the collections; the last
// step leaves the model as the configuration says.
TEST(VsApplyTest, EachStepMakesAtMostItsShareOfChanges) {
  VS::Ptr const vs(new VS("vs"));
  vs->networkScopeIs("old");
  vs->vxlanSegmentIs("gone-1");
  vs->vxlanSegmentIs("gone-2");
  VsApply apply(configuration(5));
  // old goes and s comes; gone-1 and gone-2 go, then w0; then w1 to w3; then w4.
  EXPECT_FALSE(apply.step(vs, 2));
  EXPECT_FALSE(vs->networkScope("old"));
  EXPECT_TRUE(vs->networkScope("s"));
  EXPECT_EQ(vs->vxlanSegments(), 2u);
  EXPECT_FALSE(apply.step(vs, 3));
  EXPECT_EQ(vs->vxlanSegments(), 1u);
  EXPECT_TRUE(vs->vxlanSegment("w0"));
  EXPECT_FALSE(apply.step(vs, 3));
  EXPECT_EQ(vs->vxlanSegments(), 4u);
  EXPECT_TRUE(apply.step(vs, 3));
  EXPECT_EQ(vs->vxlanSegments(), 5u);
  EXPECT_EQ(vs->vxlanSegment("w4")->vni(), 5004u);
  EXPECT_TRUE(vs->vxlanSegment("w4")->dvsPortGroup("pg-4"));
  EXPECT_TRUE(apply.step(vs, 3));
}

// A model made again meanwhile is made to match from the start, with nothing of the old one's slices missing.
TEST(VsApplyTest, AnotherModelIsFilledFromTheStart) {
  VS::Ptr const first(new VS("vs"));
  VsApply apply(configuration(4));
  EXPECT_FALSE(apply.step(first, 3));
  VS::Ptr const second(new VS("vs"));
  EXPECT_TRUE(apply.step(second, 100));
  EXPECT_EQ(second->networkScopes(), 1u);
  EXPECT_EQ(second->vxlanSegments(), 4u);
  EXPECT_EQ(first->vxlanSegments(), 2u);
}

// Collections the read did not hold are left as they are.
TEST(VsApplyTest, CollectionsNotReadAreKept) {
  VS::Ptr const vs(new VS("vs"));
  vs->clusterIs("domain-c1");
  vs->vniRangeIs("1");
  EXPECT_TRUE(VsApply(configuration(1)).step(vs, 100));
  EXPECT_TRUE(vs->cluster("domain-c1"));
  EXPECT_TRUE(vs->vniRange("1"));
  EXPECT_TRUE(vs->vxlanSegment("w0"));
}

}  // namespace
