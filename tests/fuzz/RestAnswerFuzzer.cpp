// The vShield Manager's REST answers, read as the backend reads them: each body through every list
// reader, which takes it or throws VimXmlError.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/vmwarevi/rest/VsAnswers.h"
#include "platform/vmwarevi/wire/AnswerBody.h"

namespace {

using namespace VmwareVI;

std::function<void(VimXmlReader&)> const kReaders[] = {
    [](VimXmlReader& r) { Rest::readClusters(r); },
    [](VimXmlReader& r) { Rest::readMulticastRanges(r); },
    [](VimXmlReader& r) { Rest::readSegmentRanges(r); },
    [](VimXmlReader& r) { Rest::readScopes(r); },
    [](VimXmlReader& r) {
      std::vector<Data::VxlanSegment> wires;
      Rest::readWirePage(r, wires);
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view const text(reinterpret_cast<char const*>(data), size);
  for (auto const& read : kReaders) {
    AnswerBody body(text);
    try {
      VimXmlReader reader(body);
      read(reader);
    } catch (VimXmlError const&) {
    }
  }
  return 0;
}
