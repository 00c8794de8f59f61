// Scenario files of the simulated vCenter: any text gives a checked scenario or a ScenarioError.
#include <cstddef>
#include <cstdint>

#include "platform/vmwarevi/sim/Scenario.h"
#include "tests/fuzz/InputFile.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static InputFile const file("scenario.json");
  try {
    VmwareVI::Sim::loadScenario(file.is(data, size));
  } catch (VmwareVI::Sim::ScenarioError const&) {
  }
  return 0;
}
