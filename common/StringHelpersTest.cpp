#include "common/StringHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace GuestWatch {
namespace {

TEST(StringHelpers, FormatDisplayMarksOnlyEmptyCells) {
  EXPECT_EQ(formatDisplay(""), "--");
  EXPECT_EQ(formatDisplay(" "), " ");
  EXPECT_EQ(formatDisplay("vm-1"), "vm-1");
}

TEST(StringHelpers, NumberOfDigits) {
  double const u64max = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  struct Case {
    double value;
    int digits;
  } const cases[] = {
      {0.0, 1},
      {-0.0, 1},
      {0.5, 1},
      {-0.99, 1},
      {1.0, 1},
      {9.99, 1},
      {10.0, 2},
      {99.9, 2},
      {100.0, 3},
      {-100.0, 3},
      {999.0, 3},
      {1000.0, 4},
      {-123.7, 3},
      {2147483647.0, 10},
      {2147483648.0, 10},
      {-2147483649.0, 10},
      {4294967296.0, 10},
      {1e15, 16},
      {999999999999999.0, 15},
      {1e19, 20},
      {u64max, 20},
      {9007199254740993.0, 16},
      {1e22, 23},
      {1.5e300, 301},
      {std::numeric_limits<double>::max(), 309},
      {std::nan(""), 3},
      {std::numeric_limits<double>::infinity(), 3},
      {-std::numeric_limits<double>::infinity(), 3},
  };
  for (auto const& c : cases) EXPECT_EQ(numberOfDigits(c.value), c.digits) << c.value;
}

TEST(StringHelpers, NumberOfDigitsOfACounterIsExactWhereTheDoubleRounds) {
  struct Case {
    std::uint64_t value;
    int digits;
  } const cases[] = {
      {0, 1},
      {9, 1},
      {10, 2},
      {9999999999999999ULL, 16},
      {10000000000000000ULL, 17},
      {std::numeric_limits<std::uint64_t>::max(), 20},
  };
  for (auto const& c : cases) EXPECT_EQ(numberOfDigits(c.value), c.digits) << c.value;
  // The double nearest 10^16 - 1 is 10^16.
  EXPECT_EQ(numberOfDigits(static_cast<double>(9999999999999999ULL)), 17);
}

}  // namespace
}  // namespace GuestWatch
