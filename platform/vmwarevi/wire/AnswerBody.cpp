/*
 * Queues bytes in chunks of fixed capacity: append fills the last chunk and opens another when it
 * is full, while read takes from the front and frees each chunk once it is used up.
 */
#include "platform/vmwarevi/wire/AnswerBody.h"

#include <algorithm>
#include <cstring>

namespace VmwareVI {

void AnswerBody::append(char const* data, std::size_t size) {
  size_ += size;
  while (size > 0) {
    if (chunks_.empty() || chunks_.back().size() == kChunkBytes) chunks_.emplace_back().reserve(kChunkBytes);
    std::string& chunk = chunks_.back();
    std::size_t const n = std::min(size, kChunkBytes - chunk.size());
    chunk.append(data, n);
    data += n;
    size -= n;
  }
}

std::size_t AnswerBody::read(char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size && !chunks_.empty()) {
    std::string const& chunk = chunks_.front();
    std::size_t const n = std::min(size - done, chunk.size() - offset_);
    std::memcpy(out + done, chunk.data() + offset_, n);
    done += n;
    offset_ += n;
    // A partly filled last chunk goes too; the next append then starts a new one.
    if (offset_ == chunk.size()) {
      chunks_.pop_front();
      offset_ = 0;
    }
  }
  size_ -= done;
  return done;
}

}  // namespace VmwareVI
