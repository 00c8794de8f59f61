#include "platform/vmwarevi/Fault.h"

namespace VmwareVI {

namespace {

constexpr std::string_view kCutMark = "...";

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string cutText(std::string_view text, std::size_t most) {
  if (text.size() <= most) return std::string(text);
  std::size_t end = most - kCutMark.size();
  while (end > 0 && continuationByte(text[end])) --end;
  return std::string(text.substr(0, end)).append(kCutMark);
}

std::string boundedText(std::string_view text) {
  std::string const shown = cutText(text, kMaxFaultText);
  text = shown;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto const c = static_cast<unsigned char>(text[i]);
    bool const c0 = c < 0x20 || c == 0x7F;
    // U+0080..U+009F, the C1 controls, in UTF-8.
    bool const c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                    continuationByte(text[i + 1]);
    if (c1) ++i;
    out += c0 || c1 ? ' ' : text[i];
  }
  return out;
}

}  // namespace VmwareVI
