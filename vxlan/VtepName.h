#pragma once

#include <string_view>

namespace GuestWatch {

// The display names VXLAN gives the VMkernel port group of a switch's VTEPs begin with this.
inline constexpr std::string_view kVtepPgPrefix = "vxw-vmknicPg-";

// A port group of this display name may be (or become, once named) a VTEP port group.
inline bool mayBeVtepName(std::string_view pgName) { return pgName.empty() || pgName.starts_with(kVtepPgPrefix); }

}  // namespace GuestWatch
