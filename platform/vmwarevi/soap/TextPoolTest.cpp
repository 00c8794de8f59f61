#include "platform/vmwarevi/soap/TextPool.h"

#include <gtest/gtest.h>

namespace VmwareVI::Soap {
namespace {

// A text repeated by many objects is one copy: equal texts are one Text, the empty one is the default Text.
TEST(TextPoolTest, EqualTextsAreOneCopyAndTheEmptyTextIsTheDefault) {
  TextPool pool;
  auto const label = pool.of("Network adapter 1");
  auto const again = pool.of(std::string("Network adapter ") + "1");
  EXPECT_EQ(&label.str(), &again.str());
  EXPECT_TRUE(label == again);
  EXPECT_FALSE(label == pool.of("Network adapter 2"));
  EXPECT_TRUE(label == std::string_view("Network adapter 1"));
  EXPECT_TRUE(pool.of("") == TextPool::Text());
  EXPECT_TRUE(TextPool::Text().empty());
  EXPECT_EQ(TextPool::Text().str(), "");
}

}  // namespace
}  // namespace VmwareVI::Soap
