#pragma once

#include <optional>
#include <string>

// The pieces of the vNIC counters commands' texts. Nothing is trimmed; comparisons are byte-exact.
namespace GuestWatch {

inline constexpr char kInterfaceCountersUsage[] =
    "% Usage: show guestwatch interface INTERFACE PORT-CHANNEL|None vnic counters (vnic summary: not available "
    "yet)\n";
inline constexpr char kVmCountersUsage[] =
    "% Usage: show guestwatch vm \"VM-REFERENCE\" INTERFACE True|False VNIC-LABEL vnic counters\n";

struct InterfaceCounterPieces {
  std::string intf;
  // The port-channel's name or "None"; the interface again when the text holds one word only.
  std::string portChannel;
  bool operator==(InterfaceCounterPieces const&) const = default;
};

// "show guestwatch interface INTERFACE PORT-CHANNEL vnic counters"; every text gives pieces.
InterfaceCounterPieces interfaceCounterPieces(std::string const& command);

struct VmCounterPieces {
  std::string vmRef;
  std::string intf;
  std::string displayHeader;
  std::string vnicLabel;
  bool operator==(VmCounterPieces const&) const = default;
};

// "show guestwatch vm "VM-REFERENCE" INTERFACE FLAG VNIC-LABEL vnic counters"; none when a piece is missing
// before the suffix.
std::optional<VmCounterPieces> vmCounterPieces(std::string const& command);

}  // namespace GuestWatch
