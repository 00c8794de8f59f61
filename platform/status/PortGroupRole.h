#pragma once

#include "platform/status/PortGroupRoleModel.h"

namespace GuestWatch {

// The model with the subclasses' numbers.
class PortGroupRole : public PortGroupRoleModel {
 public:
  using Ptr = Orb::Ptr<PortGroupRole>;
  using PtrConst = Orb::Ptr<PortGroupRole const>;

  static constexpr Orb::U32 kStandardKind = 0;
  static constexpr Orb::U32 kVtepKind = 1;
  static constexpr Orb::U32 kLogicalSwitchKind = 2;

  using PortGroupRoleModel::PortGroupRoleModel;

  // kVtepKind for a VtepRole, kLogicalSwitchKind for a LogicalSwitchRole, kStandardKind otherwise.
  Orb::U32 kind() const override;
};

}  // namespace GuestWatch
