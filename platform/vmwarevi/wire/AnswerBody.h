#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace VmwareVI {

// What the XML reader reads an answer from: a body held in memory, or one still arriving.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Moves up to `size` bytes into `out`; returns how many, 0 at the end.
  virtual std::size_t read(char* out, std::size_t size) = 0;
};

// The body of an HTTP answer as it arrives, kept in chunks so that a large one is never copied or
// regrown whole; reading it drops what has been read.
class AnswerBody : public ByteSource {
 public:
  AnswerBody() = default;
  explicit AnswerBody(std::string_view text) { append(text.data(), text.size()); }

  void append(char const* data, std::size_t size);
  // Bytes not yet read.
  std::size_t size() const { return size_; }
  std::size_t read(char* out, std::size_t size) override;

 private:
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  std::deque<std::string> chunks_;
  std::size_t offset_ = 0;  // read position in the first chunk
  std::size_t size_ = 0;
};

}  // namespace VmwareVI
