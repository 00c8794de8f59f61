#include "platform/vmwarevi/wire/VimXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace VmwareVI {
namespace {

// Nested elements with text, about `bytes` long.
std::string filler(std::size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i)
    out += "<n i=\"" + std::to_string(i) + "\"><m>text " + std::to_string(i) + "</m><m/></n>";
  return out;
}

// A body of `head`, `count` repeats of `filler` and `tail`, made as it is read: none of it is held.
class Generated : public ByteSource {
 public:
  Generated(std::string head, std::string filler, std::size_t count, std::string tail)
      : head_(std::move(head)), filler_(std::move(filler)), tail_(std::move(tail)), count_(count) {}
  std::size_t read(char* out, std::size_t size) override {
    std::size_t n = 0;
    for (; n < size && at_ < total(); ++n, ++at_) {
      std::size_t const inFill = at_ - head_.size();
      out[n] = at_ < head_.size()                 ? head_[at_]
               : inFill < filler_.size() * count_ ? filler_[inFill % filler_.size()]
                                                  : tail_[inFill - filler_.size() * count_];
    }
    return n;
  }
  bool readWhole() const { return at_ == total(); }

 private:
  std::size_t total() const { return head_.size() + filler_.size() * count_ + tail_.size(); }
  std::string head_, filler_, tail_;
  std::size_t count_;
  std::size_t at_ = 0;
};

// A text is held up to kMaxText: one longer fails the answer as soon as it is, without reading the rest.
TEST(VimXmlReaderTest, ATextLongerThanTheBoundFailsAsSoonAsItIs) {
  constexpr std::size_t kMax = VimXmlReader::kMaxText;
  for (std::size_t const bytes : {kMax, kMax + 1, std::size_t{16} << 20}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    Generated body("<r><a>", "x", bytes, "</a><b>after</b></r>");
    VimXmlReader reader(body);
    auto const root = reader.root();
    VimXmlReader::Element child;
    ASSERT_TRUE(reader.nextChild(root, child));
    if (bytes > kMax) {
      std::string error;
      try {
        reader.text(child);
      } catch (VimXmlError const& e) {
        error = e.what();
      }
      EXPECT_EQ(error, "a text longer than 65536 bytes");
      EXPECT_TRUE(bytes < 4 * kMax || !body.readWhole()) << "read on after the fault";
      continue;
    }
    EXPECT_EQ(reader.text(child), std::string(bytes, 'x'));
    ASSERT_TRUE(reader.nextChild(root, child));
    EXPECT_EQ(reader.text(child), "after");
    reader.finish();
  }
}

std::string repeated(std::string const& text, std::size_t count) {
  std::string out;
  while (count-- > 0) out += text;
  return out;
}

// A text only shown keeps its start, cut at a character's boundary and marked; the reader goes on after it.
TEST(VimXmlReaderTest, TheStartOfAShownTextIsKeptAndMarked) {
  std::string const e = "\xc3\xa9";
  struct Case {
    std::string filler;
    std::size_t count;
    std::string kept;
  } const cases[] = {
      {"x", 100, repeated("x", 100)},
      {"x", 101, repeated("x", 97) + "..."},
      {"x", std::size_t{16} << 20, repeated("x", 97) + "..."},
      // The cut would fall inside a two-byte character, which goes whole.
      {e, 60, repeated(e, 48) + "..."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + c.filler);
    Generated body("<r><a>", c.filler, c.count, "</a><b>after</b></r>");
    VimXmlReader reader(body);
    auto const root = reader.root();
    VimXmlReader::Element child;
    ASSERT_TRUE(reader.nextChild(root, child));
    EXPECT_EQ(reader.textStart(child, 100), c.kept);
    ASSERT_TRUE(reader.nextChild(root, child));
    EXPECT_EQ(reader.text(child), "after");
    reader.finish();
  }
}

// A child passed over unread, of any size (inside one chunk, across the chunk boundary, over several
// chunks), leaves the reader on its next sibling with that one's attributes and text.
TEST(VimXmlReaderTest, AChildPassedOverLeavesTheNextSiblingWhole) {
  for (std::size_t const bytes : {0ul, 100ul, 64ul * 1024 - 40, 64ul * 1024 + 40, 300ul * 1024}) {
    for (std::size_t const before : {0ul, 64ul * 1024 - 60}) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes after " + std::to_string(before));
      AnswerBody body("<r><pad>" + filler(before) + "</pad><a x=\"1\">" + filler(bytes) +
                      "</a><b t=\"T\">text of b</b><c>" + filler(bytes) + "</c></r>");
      VimXmlReader reader(body);
      auto const root = reader.root();
      VimXmlReader::Element child;
      ASSERT_TRUE(reader.nextChild(root, child));
      ASSERT_EQ(reader.localName(), "pad");
      ASSERT_TRUE(reader.nextChild(root, child));
      ASSERT_EQ(reader.localName(), "a");
      EXPECT_EQ(reader.attribute("x"), "1");
      ASSERT_TRUE(reader.nextChild(root, child));
      ASSERT_EQ(reader.localName(), "b");
      EXPECT_EQ(reader.attribute("t"), "T");
      EXPECT_EQ(reader.text(child), "text of b");
      ASSERT_TRUE(reader.nextChild(root, child));
      EXPECT_EQ(reader.localName(), "c");
      if (bytes > 0) {  // read into this one: its first grandchild's text
        VimXmlReader::Element grandchild, m;
        ASSERT_TRUE(reader.nextChild(child, grandchild));
        ASSERT_TRUE(reader.nextChild(grandchild, m));
        EXPECT_EQ(reader.text(m), "text 0");
      }
      EXPECT_FALSE(reader.nextChild(root, child));
      reader.finish();
    }
  }
}

// What is malformed inside a child passed over still fails the answer.
TEST(VimXmlReaderTest, AMalformedChildPassedOverFails) {
  for (std::string const& inner : {std::string("<n><m></n>"), filler(200 * 1024) + "<n><m></n>"}) {
    auto const walk = [&] {
      AnswerBody body("<r><a>" + inner + "</a><b/></r>");
      VimXmlReader reader(body);
      auto const root = reader.root();
      VimXmlReader::Element child;
      while (reader.nextChild(root, child)) {
      }
      reader.finish();
    };
    EXPECT_THROW(walk(), VimXmlError);
  }
}

// An encoding libxml2 cannot convert fails the answer with libxml2's reason, and nothing of it reaches
// standard error (the daemon's log).
TEST(VimXmlReaderTest, AnEncodingFaultIsTheAnswersErrorNotALogLine) {
  for (char const* encoding : {"ISO-2022-JP", "SHIFT_JIS", "EUC-JP"}) {
    testing::internal::CaptureStderr();
    std::string error;
    try {
      AnswerBody body(std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><r>\x8e\xff\x81</r>");
      VimXmlReader reader(body);
      reader.root();
      reader.finish();
    } catch (VimXmlError const& e) {
      error = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << encoding;
    EXPECT_NE(error.find("input conversion failed"), std::string::npos) << encoding << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace VmwareVI
