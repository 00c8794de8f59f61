/*
 * Checks that a body gives back the bytes it was fed and keeps its size right on the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vmwarevi/wire/AnswerBody.h"

namespace VmwareVI {
namespace {

// Bytes cross the 1 MiB chunk boundaries unchanged, whatever sizes they come and go in.
TEST(AnswerBodyTest, ReadsBackWhatWasAppendedAcrossChunks) {
  // 2.5 MiB and 7 bytes, 2621447 in all: two full chunks and a partly filled third.
  std::string text(5 * (1 << 20) / 2 + 7, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  AnswerBody body;
  // Pieces of 1, 4, 13, 40 bytes and so on; the last is cut to fit.
  for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step * 3 + 1)
    body.append(text.data() + at, std::min(step, text.size() - at));
  EXPECT_EQ(body.size(), text.size());

  std::string back;
  std::vector<char> buffer(700001);
  // Reads of 1, 6, 31, 156 and so on; the modulo keeps each within the buffer.
  for (std::size_t step = 1; body.size() > 0; step = step * 5 % buffer.size() + 1) {
    std::size_t const n = body.read(buffer.data(), step);
    back.append(buffer.data(), n);
    EXPECT_EQ(body.size(), text.size() - back.size());
  }
  EXPECT_EQ(back, text);
  EXPECT_EQ(body.read(buffer.data(), buffer.size()), 0u);
}

}  // namespace
}  // namespace VmwareVI
