#pragma once

#include "vshield/VShieldCallbackModel.h"

namespace GuestWatch {

// The model with the command handler and the two "show guestwatch vxlan" views. Each view answers
// with one whole text and closes the connection.
class VShieldCallback : public VShieldCallbackModel {
 public:
  using Ptr = Orb::Ptr<VShieldCallback>;
  using PtrConst = Orb::Ptr<VShieldCallback const>;

  using VShieldCallbackModel::VShieldCallbackModel;

  // A new callback; never empty.
  static Ptr VShieldCallbackIs(Orb::Name const& name, Orb::String8 const& commandType);

  void handleCommand(Orb::U32 socket, Orb::String8 command) override;

  void handleShowGuestWatchVxlanSegmentPoolDetail(Orb::U32 socket, Orb::String8 pool) const;
  void handleShowGuestWatchVxlanVm(Orb::U32 socket) const;
};

VShieldCallback::Ptr vShieldCallbackFactory(Orb::Name const& name, Orb::String8 const& commandType);

}  // namespace GuestWatch
