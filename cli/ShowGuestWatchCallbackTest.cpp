// The show callbacks' shared part: construction and the back pointer with its notification.
#include <gtest/gtest.h>

#include "cli/ShowGuestWatchAllCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "session/SessionTestInputs.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;

struct BackPointerWatch : ShowGuestWatchCallback::NotifieeConst {
  using NotifieeConst::NotifieeConst;
  void onGuestWatchSessSm() override { ++changes; }
  int changes = 0;
};

TEST(ShowGuestWatchCallback, ConstructionKeepsNameAndTypeAndNoSession) {
  Ptr<ShowGuestWatchVmCallback> const vm(new ShowGuestWatchVmCallback("GuestWatch", "ShowGuestWatchVmCallback"));
  EXPECT_EQ(vm->name(), Orb::Name("GuestWatch"));
  EXPECT_EQ(vm->commandType(), Orb::String8("ShowGuestWatchVmCallback"));
  EXPECT_EQ(vm->guestWatchSessSm(), nullptr);
  EXPECT_EQ(vm->attributeString(ShowGuestWatchCallback::kGuestWatchSessSmAttr), "guestWatchSessSm");
  EXPECT_EQ(vm->attributeString(Agent::AgentCommandCallback::kCommandTypeAttr), "commandType");
}

TEST(ShowGuestWatchCallback, BackPointerNotifiesOnARealChangeOnly) {
  SessionTest::Inputs inputs;
  auto const first = inputs.session();
  auto const second = inputs.session();
  Ptr<ShowGuestWatchAllCallback> const all(new ShowGuestWatchAllCallback("GuestWatch", "ShowGuestWatchAllCallback"));
  Ptr<BackPointerWatch> const watch(new BackPointerWatch(all));
  all->guestWatchSessSmIs(GuestWatchSessSm::Ptr());
  EXPECT_EQ(watch->changes, 0);
  all->guestWatchSessSmIs(first);
  all->guestWatchSessSmIs(first);
  EXPECT_EQ(watch->changes, 1);
  all->guestWatchSessSmIs(second);
  EXPECT_EQ(all->guestWatchSessSm(), second.ptr());
  EXPECT_EQ(watch->changes, 2);
}

}  // namespace
