/*
 * Checks the bounding of fault texts, first on boundedText alone with a table of inputs and
 * expected results, then through the Fault constructor.
 */
#include "platform/vmwarevi/Fault.h"

#include <gtest/gtest.h>

namespace VmwareVI {
namespace {

TEST(FaultTest, ServerTextsAreCappedAndKeptOnOneLine) {
  std::string const e = "\xC3\xA9";  // é
  struct Case {
    std::string name;
    std::string text;
    std::string bounded;
  };
  // The text with a NUL is given its length, 12, since a bare literal would end there. In the last
  // case 296 x's precede the two-byte character, so byte 297 is its second half; the cut moves
  // back to 296 and the result has 299 bytes.
  Case const cases[] = {
      {"plain", "InvalidLogin: Cannot complete login", "InvalidLogin: Cannot complete login"},
      {"forged log line", "bad\n%VMWAREVI-3-LOGIN_ERROR: forged\r\n", "bad %VMWAREVI-3-LOGIN_ERROR: forged  "},
      {"other controls", std::string("a\0b\tc\x1b[31md\x7F", 12), "a b c [31md "},
      {"C1 control",
       "a\xC2\x85"
       "b" +
           e,
       "a b" + e},
      {"exactly the cap", std::string(kMaxFaultText, 'x'), std::string(kMaxFaultText, 'x')},
      {"one byte over", std::string(kMaxFaultText + 1, 'x'), std::string(kMaxFaultText - 3, 'x') + "..."},
      {"huge", std::string(20 << 20, 'y'), std::string(kMaxFaultText - 3, 'y') + "..."},
      // The cut falls inside a two-byte character: the character goes whole.
      {"cut inside a character", std::string(kMaxFaultText - 4, 'x') + e + std::string(10, 'x'),
       std::string(kMaxFaultText - 4, 'x') + "..."},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(boundedText(c.text), c.bounded) << c.name;
    EXPECT_LE(boundedText(c.text).size(), kMaxFaultText) << c.name;
  }
}

TEST(FaultTest, BothTextsOfAFaultAreBounded) {
  Fault const f(Fault::Kind::failed, "Wait\nFor", std::string(1 << 20, 'z'));
  EXPECT_EQ(f.rpc, "Wait For");
  // One-byte characters need no step back, so 297 + 3 fills the cap exactly.
  EXPECT_EQ(f.text.size(), kMaxFaultText);
  EXPECT_EQ(f.callAndReason(), "Wait For (" + f.text + ")");
}

}  // namespace
}  // namespace VmwareVI
