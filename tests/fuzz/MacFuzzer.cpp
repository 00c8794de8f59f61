// MAC address texts of CLI commands and vCenter's answers: whatever reads, reads back from its canonical
// text to the same address, and a text that does not read leaves the all-zero address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/switch/Lan.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string_view const text(reinterpret_cast<char const*>(data), size);
  auto const parsed = Lan::EthAddr::parse(text);
  Lan::EthAddr set(Lan::EthAddr::Bytes{1, 2, 3, 4, 5, 6});
  bool const read = set.stringValueIs(std::string(text));
  GW_FUZZ_CHECK(read == parsed.has_value());
  if (!parsed) {
    GW_FUZZ_CHECK(set.isZero());
    return 0;
  }
  GW_FUZZ_CHECK(set == *parsed);
  Orb::String8 const canonical = parsed->stringValue();
  auto const again = Lan::EthAddr::parse(canonical.stringValue());
  GW_FUZZ_CHECK(again && *again == *parsed && again->stringValue() == canonical);
  return 0;
}
