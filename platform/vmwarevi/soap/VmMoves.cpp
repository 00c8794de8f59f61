#include "platform/vmwarevi/soap/VmMoves.h"

#include <algorithm>
#include <array>

namespace VmwareVI::Soap {

namespace {

enum class Step { start, landed, failed };

struct MoveEventType {
  std::string_view type;
  Step step;
};

// Hot and cold migrations and relocations alike: each moves the VM to another host. A move that DRS
// started lands with an event of its own type.
constexpr MoveEventType kMoveEvents[] = {
    {"VmBeingHotMigratedEvent", Step::start}, {"VmBeingMigratedEvent", Step::start},
    {"VmBeingRelocatedEvent", Step::start},   {"VmMigratedEvent", Step::landed},
    {"VmRelocatedEvent", Step::landed},       {"DrsVmMigratedEvent", Step::landed},
    {"VmFailedMigrateEvent", Step::failed},   {"VmRelocateFailedEvent", Step::failed},
};

constexpr auto kTypes = [] {
  std::array<std::string_view, std::size(kMoveEvents)> types{};
  for (std::size_t i = 0; i < types.size(); ++i) types[i] = kMoveEvents[i].type;
  return types;
}();

}  // namespace

std::span<std::string_view const> vmMoveEventTypes() { return kTypes; }

bool moveIs(InventoryState::Vm& vm, VmMoveEvent const& event) {
  auto const found = std::ranges::find(kMoveEvents, event.xsiType, &MoveEventType::type);
  if (found == std::end(kMoveEvents)) return false;
  vm.inVmotion = found->step == Step::start;
  vm.vmotionFailed = found->step == Step::failed;
  vm.vmotionDst = vm.inVmotion ? event.destHost.host.value : std::string();
  // A landed VM's event names its new host, which the host property may report only later.
  if (found->step == Step::landed && !event.host.host.empty()) vm.host = event.host.host.value;
  return true;
}

}  // namespace VmwareVI::Soap
