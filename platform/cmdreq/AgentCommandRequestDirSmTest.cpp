/*
 * Exercises the state machine that takes requests out of a directory and gives each to the
 * callback registered for its type. A test builds a machine over the shared `dir`, writes requests
 * that carry one end of a `SocketPair`, then looks at what the callback recorded, what the peer
 * can read and what is left in the directory. Delivery happens inside the write, on the writer's
 * stack, so most checks follow it without running the loop. The connection is closed when the
 * callback returns or throws, unless the callback held it or closed it itself.
 */
#include "platform/cmdreq/AgentCommandRequestDirSm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/Sockets.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/TypeRegistry.h"

namespace Agent {
namespace {

using CliTest::RecordingCallback;
using CliTest::SocketPair;

class AgentCommandRequestDirSmTest : public ::testing::Test {
 protected:
  // Declared first, so it is constructed before the directory and the status and destroyed after
  // them.
  Orb::TestLoop testLoop;

  // Each machine made here shares the fixture's one directory and one status, so two of them
  // compete for the same requests.
  AgentCommandRequestDirSm::Ptr machine(std::vector<RecordingCallback::Ptr> const& callbacks) {
    auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
    sm->statusIs(status);
    for (auto const& c : callbacks) sm->agentCommandCallbackIs(c);
    // Switched on last: by then the callbacks are registered, so the first request already meets
    // the full set.
    sm->hasNotificationActiveIs(true);
    return sm;
  }
  // The callbacks all carry the name "GuestWatch", which leaves the type as the only thing to tell
  // them apart. Without an action a callback just records the call.
  static RecordingCallback::Ptr callback(char const* type, RecordingCallback::Action action = nullptr) {
    return RecordingCallback::Ptr(new RecordingCallback("GuestWatch", type, std::move(action)));
  }
  // The callback runs before this returns, if an active machine has one for `type`; what it throws
  // comes out here.
  void write(Orb::Name const& name, char const* type, char const* text, Orb::U32 socket) {
    dir->entityPtrIs(name, Orb::Ptr<Orb::Entity>(new AgentCommandRequest(name, type, text, socket)));
  }

  Orb::Ptr<Orb::Dir> dir{new Orb::Dir("commandRequest")};
  Orb::Ptr<AgentCommandRequestStatus> status{new AgentCommandRequestStatus("status")};
};

TEST_F(AgentCommandRequestDirSmTest, EachRequestReachesTheCallbackOfItsTypeUnderOneName) {
  auto all = callback("ShowGuestWatchAllCallback");
  auto intf = callback("ShowGuestWatchInterfaceCallback");
  auto vm = callback("ShowGuestWatchVmCallback");
  auto debug = callback("ShowGuestWatchDebugCallback");
  auto sm = machine({all, intf, vm, debug});
  // Keyed by name, the four would collapse into one entry, as they are all "GuestWatch".
  ASSERT_EQ(sm->agentCommandCallbacks(), 4u);

  struct Case {
    char const* type;
    char const* text;
    RecordingCallback::Ptr expected;
  } const cases[] = {
      {"ShowGuestWatchVmCallback", "show guestwatch vm web-1 vnic counters", vm},
      {"ShowGuestWatchAllCallback", "show guestwatch all", all},
      {"ShowGuestWatchDebugCallback", "show guestwatch debug vm vm-7", debug},
      {"ShowGuestWatchInterfaceCallback", "show guestwatch interface Ethernet1 vnic summary", intf},
  };
  // Held by pointer because a `SocketPair` can be neither copied nor moved, which a growing vector
  // would need.
  std::vector<std::unique_ptr<SocketPair>> sockets;
  for (auto const& c : cases) {
    sockets.push_back(std::make_unique<SocketPair>());
    write(c.type, c.type, c.text, sockets.back()->local);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto const& calls = cases[i].expected->calls;
    ASSERT_EQ(calls.size(), 1u) << cases[i].type;
    // `local` keeps its number after the connection is closed, so it can still be compared here.
    EXPECT_EQ(calls[0].first, sockets[i]->local);
    EXPECT_EQ(calls[0].second, cases[i].text);
  }
  EXPECT_EQ(dir->entries(), 0u);
}

// The writes come in the opposite order to the machines, so a machine that took whatever came
// first would record the wrong text.
TEST_F(AgentCommandRequestDirSmTest, TwoMachinesOverOneDirectoryTakeOnlyTheirOwnTypes) {
  auto all = callback("ShowGuestWatchAllCallback");
  auto vxlan = callback("VShieldCallback");
  auto session = machine({all});
  auto vShield = machine({vxlan});

  SocketPair a, b, orphan;
  write("r1", "VShieldCallback", "show guestwatch vxlan vm", b.local);
  write("r2", "ShowGuestWatchAllCallback", "show guestwatch all", a.local);
  write("r3", "ShowGuestWatchVmCallback", "show guestwatch vm x", orphan.local);

  ASSERT_EQ(all->calls.size(), 1u);
  EXPECT_EQ(all->calls[0].second, "show guestwatch all");
  ASSERT_EQ(vxlan->calls.size(), 1u);
  EXPECT_EQ(vxlan->calls[0].second, "show guestwatch vxlan vm");
  // Nobody holds a callback for the third: it waits, unanswered and open.
  EXPECT_TRUE(dir->entityPtr("r3"));
  EXPECT_EQ(dir->entries(), 1u);
  EXPECT_FALSE(orphan.localClosed());
  EXPECT_TRUE(socketOpen(orphan.local));
}

TEST_F(AgentCommandRequestDirSmTest, SynchronousAnswerIsClosedAfterHandleCommand) {
  auto all = callback("ShowGuestWatchAllCallback", [](Orb::U32 socket, std::string const&) {
    // The conversion specifiers must arrive unchanged; text used as a printf format would not
    // survive.
    writeAll(socket, "{\"vm\": \"web%s%n-1\"}");
    // Still open here, which places the close checked below after the callback's return.
    EXPECT_TRUE(socketOpen(socket));
  });
  auto sm = machine({all});
  SocketPair s;
  write("r", "ShowGuestWatchAllCallback", "show guestwatch all", s.local);
  EXPECT_EQ(s.peerRead(), "{\"vm\": \"web%s%n-1\"}");
  EXPECT_TRUE(s.localClosed());
  EXPECT_FALSE(socketOpen(s.local));
}

TEST_F(AgentCommandRequestDirSmTest, HeldSocketStaysOpenUntilClosedAndIsClosedOnce) {
  auto intf = callback("ShowGuestWatchInterfaceCallback", [](Orb::U32 socket, std::string const&) {
    writeAll(socket, "heading\n");
    // Holding is what keeps the connection past the callback's return; without it the machine
    // would close it, as in the test before.
    EXPECT_TRUE(holdSocket(socket));
  });
  auto sm = machine({intf});
  SocketPair s;
  write("r", "ShowGuestWatchInterfaceCallback", "show guestwatch interface Ethernet1 vnic counters", s.local);
  EXPECT_EQ(s.peerRead(), "heading\n");
  EXPECT_FALSE(s.localClosed());
  EXPECT_TRUE(socketHeld(s.local));

  // The answer arrives later.
  writeAll(s.local, "table\n");
  closeSocket(s.local);
  // Only the later part: the earlier read already drained "heading\n".
  EXPECT_EQ(s.peerRead(), "table\n");
  EXPECT_TRUE(s.localClosed());

  // The number is reused by something else: a second close must leave it alone.
  ASSERT_EQ(dup2(s.peer, static_cast<int>(s.local)), static_cast<int>(s.local));
  // The descriptor is valid again but no longer registered as a connection, so this has to do
  // nothing.
  closeSocket(s.local);
  EXPECT_TRUE(CliTest::descriptorValid(static_cast<int>(s.local)));
  // A plain close, since `closeSocket` ignores the number now; the same holds for the one in the
  // destructor of `s`.
  close(static_cast<int>(s.local));
}

TEST_F(AgentCommandRequestDirSmTest, SocketClosedByTheCallbackIsNotClosedAgain) {
  // Stays -1 if the callback does not run, which fails the comparison with the socket number
  // below.
  int reused = -1;
  auto vxlan = callback("VShieldCallback", [&](Orb::U32 socket, std::string const&) {
    writeAll(socket, "page");
    // Has to come before `dup2`, which would otherwise replace the descriptor while its number is
    // still registered.
    closeSocket(socket);
    // Another connection gets the same number before the callback returns.
    reused = dup2(STDERR_FILENO, static_cast<int>(socket));
  });
  auto sm = machine({vxlan});
  SocketPair s;
  write("r", "VShieldCallback", "show guestwatch vxlan segment pool tz-1", s.local);
  EXPECT_EQ(s.peerRead(), "page");
  ASSERT_EQ(reused, static_cast<int>(s.local));
  // A machine that closed by number after the callback would have closed this unrelated
  // descriptor.
  EXPECT_TRUE(CliTest::descriptorValid(reused));
  close(reused);
}

TEST_F(AgentCommandRequestDirSmTest, SocketIsClosedWhenTheCallbackThrows) {
  auto debug =
      callback("ShowGuestWatchDebugCallback", [](Orb::U32, std::string const&) { throw std::runtime_error("broken"); });
  auto sm = machine({debug});
  SocketPair s;
  // The exception passes through the machine and the directory to the writer, yet the connection
  // is closed and the request removed on the way.
  EXPECT_THROW(write("r", "ShowGuestWatchDebugCallback", "show guestwatch debug", s.local), std::runtime_error);
  EXPECT_TRUE(s.localClosed());
  EXPECT_EQ(dir->entries(), 0u);
}

TEST_F(AgentCommandRequestDirSmTest, WaitingRequestsAreTakenOnceTheMachineCanAnswer) {
  SocketPair early, off;
  write("early", "ShowGuestWatchAllCallback", "show guestwatch all", early.local);
  auto all = callback("ShowGuestWatchAllCallback");
  // Built step by step instead of with `machine()`, to separate activation from registration. No
  // status is set, and requests are taken all the same.
  auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
  Orb::activityManager()->runUntilIdle();
  sm->hasNotificationActiveIs(true);
  EXPECT_TRUE(all->calls.empty());

  // Written before its callback registered.
  sm->agentCommandCallbackIs(all);
  // Registering the callback takes the waiting request at once, with no turn of the loop in
  // between.
  ASSERT_EQ(all->calls.size(), 1u);
  EXPECT_EQ(all->calls[0].first, early.local);

  // Written while switched off.
  sm->hasNotificationActiveIs(false);
  write("off", "ShowGuestWatchAllCallback", "show guestwatch all 00:50:56:aa:bb:cc", off.local);
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(all->calls.size(), 1u);
  EXPECT_FALSE(off.localClosed());
  sm->hasNotificationActiveIs(true);
  // Switching on again also takes what waited, before the loop runs.
  ASSERT_EQ(all->calls.size(), 2u);
  EXPECT_EQ(all->calls[1].second, "show guestwatch all 00:50:56:aa:bb:cc");
  EXPECT_TRUE(off.localClosed());

  // The whole-directory replay finds nothing left to take.
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(all->calls.size(), 2u);
}

TEST_F(AgentCommandRequestDirSmTest, MachineWithoutDirectoryOrActivityConfigTakesNothing) {
  // The first argument is null in the other tests too; the missing directory is what differs here.
  auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, nullptr);
  sm->agentCommandCallbackIs(callback("ShowGuestWatchAllCallback"));
  sm->hasNotificationActiveIs(true);
  EXPECT_FALSE(sm->inputs().commandDir);
  // Registration and lookup by type work without a directory.
  EXPECT_TRUE(sm->agentCommandCallback("ShowGuestWatchAllCallback"));
  EXPECT_FALSE(sm->agentCommandCallback("VShieldCallback"));
  EXPECT_THROW(sm->agentCommandCallbackIs(nullptr), Orb::RangeException);
}

TEST_F(AgentCommandRequestDirSmTest, ZombieMachineTakesNothing) {
  auto all = callback("ShowGuestWatchAllCallback");
  auto sm = machine({all});
  // Set after activation, so it must override a machine that is otherwise ready to take the
  // request.
  sm->orbDoZombieReactors(true);
  SocketPair s;
  write("r", "ShowGuestWatchAllCallback", "show guestwatch all", s.local);
  EXPECT_TRUE(all->calls.empty());
  // The request is left in the directory, not dropped.
  EXPECT_EQ(dir->entries(), 1u);
}

TEST_F(AgentCommandRequestDirSmTest, StatusTypeIsCreatableByName) {
  auto const made = Orb::newEntity("Agent::AgentCommandRequestStatus", "status");
  // A null result would mean that the name produced an entity of another type.
  EXPECT_TRUE(Orb::ptrCast<AgentCommandRequestStatus>(made));
  EXPECT_TRUE(dir->entityIs("status", "Agent::AgentCommandRequestStatus"));
}

}  // namespace
}  // namespace Agent
