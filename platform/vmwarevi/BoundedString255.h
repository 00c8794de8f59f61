#pragma once

#include <cstddef>

#include "platform/orb/Types.h"

namespace VmwareVI {

// A text of at most 255 bytes, as vCenter takes names; a longer text is refused, not cut.
class BoundedString255 {
 public:
  static constexpr std::size_t kMaxBytes = 255;

  BoundedString255() = default;
  BoundedString255(Orb::String8 const& text) { stringValueIs(text); }

  Orb::String8 const& stringValue() const { return text_; }
  // Raises the range exception "BoundedString255::bytes > 255 not allowed" for a longer text.
  void stringValueIs(Orb::String8 const& text);
  bool empty() const { return text_.empty(); }

  friend bool operator==(BoundedString255 const&, BoundedString255 const&) = default;

 private:
  Orb::String8 text_;
};

}  // namespace VmwareVI
