/*
 * Checks the limit from both sides: 255 bytes are held, 256 are refused with the exact message.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/orb/Exception.h"
#include "platform/vmwarevi/BoundedString255.h"

namespace {

using VmwareVI::BoundedString255;

TEST(BoundedString255, HoldsUpTo255BytesAndRefusesMore) {
  BoundedString255 s(std::string(255, 'a'));
  EXPECT_EQ(s.stringValue().length(), 255u);
  try {
    s.stringValueIs(std::string(256, 'b'));
    FAIL();
  } catch (Orb::RangeException const& e) {
    EXPECT_STREQ(e.what(), "BoundedString255::bytes > 255 not allowed");
  }
  // The refused text must not have touched the value held before.
  EXPECT_EQ(s.stringValue(), std::string(255, 'a'));
}

}  // namespace
