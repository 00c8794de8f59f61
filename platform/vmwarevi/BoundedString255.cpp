#include "platform/vmwarevi/BoundedString255.h"

#include "platform/orb/Exception.h"

namespace VmwareVI {

void BoundedString255::stringValueIs(Orb::String8 const& text) {
  // Checked before the assignment, so a refused text leaves the old value standing: 255 bytes
  // pass, 256 throw.
  if (text.length() > kMaxBytes) throw Orb::RangeException("BoundedString255::bytes > 255 not allowed");
  text_ = text;
}

}  // namespace VmwareVI
