#include "platform/vmwarevi/soap/TextPool.h"

namespace VmwareVI::Soap {

std::string const& TextPool::Text::none() {
  static std::string const kEmpty;
  return kEmpty;
}

TextPool::Text TextPool::of(std::string&& text) {
  if (text.empty()) return Text();
  return Text(&*texts_.insert(std::move(text)).first);
}

}  // namespace VmwareVI::Soap
