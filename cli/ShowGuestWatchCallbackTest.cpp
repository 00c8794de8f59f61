// The show callbacks: construction, the back pointer, the prefix check, the MAC filter and answers to
// clients that go.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <string>

#include "cli/ShowGuestWatchAllCallback.h"
#include "cli/ShowGuestWatchDebugCallback.h"
#include "cli/ShowGuestWatchInterfaceCallback.h"
#include "cli/ShowGuestWatchVmCallback.h"
#include "cli/VnicCounterCommand.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "session/SessionTestInputs.h"

namespace {

using namespace GuestWatch;
using Orb::Ptr;

// Counts the notifications of one callback; the inherited constructor binds it to the callback it
// is given.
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
  // The derived class numbers its attributes from the end of its base's, so one attributeString
  // call has to resolve both its own ids and the inherited ones checked next.
  EXPECT_EQ(vm->attributeString(ShowGuestWatchCallback::kGuestWatchSessSmAttr), "guestWatchSessSm");
  EXPECT_EQ(vm->attributeString(Agent::AgentCommandCallback::kCommandTypeAttr), "commandType");
}

// Setting the value already held is silent: null over null gives no notification, and the first
// session set twice gives one. Replacing it by another session brings the count to two.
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

namespace {

using namespace GuestWatch;
using Agent::CliTest::SocketPair;

// The callbacks of a session on an empty inventory, answering over a socket pair.
struct ShowCommandTest : ::testing::Test {
  // Reads once after the handler returns, which is enough for the short answers of an empty
  // inventory. Larger answers need turns of the loop, as in the hang-up test below.
  std::string answer(Agent::AgentCommandCallback& callback, std::string const& command) {
    SocketPair pair;
    callback.handleCommand(pair.local, command);
    return pair.peerRead();
  }

  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr const session = inputs.session();
};

// The render mode tells whether a filter took effect: "detail" with one, "summary" without. The
// all-zero address parses but counts as no filter. The character after "mac" is skipped unseen, so
// "macho" is refused for the address "o". The prefix has to stand at the very start, so a leading
// blank makes the command unknown.
TEST_F(ShowCommandTest, MacFilterOrRefusal) {
  using namespace std::string_literals;
  std::string const summary = R"({"_renderMode": "summary", "switches": {}})";
  std::string const detail = R"({"_renderMode": "detail", "switches": {}})";
  struct Case {
    std::string command;
    std::string answer;
  } const cases[] = {
      {"show guestwatch all", summary},
      {"show guestwatch all mac 00:50:56:AA:BB:CC", detail},
      {"show guestwatch all mac 00:00:00:00:00:00", summary},
      {"show guestwatch all mac", "% Not a MAC address: \"\"\n"},
      {"show guestwatch all mac ", "% Not a MAC address: \"\"\n"},
      {"show guestwatch all mac zz", "% Not a MAC address: \"zz\"\n"},
      {"show guestwatch all macho", "% Not a MAC address: \"o\"\n"},
      // The client's bytes come back printable.
      {"show guestwatch all mac \x1b[2J\0\xff\\"s, "% Not a MAC address: \"\\x1b[2J\\x00\\xff\\\\\"\n"},
      {"show guestwatch al", "% Unknown command: show guestwatch al\n"},
      {" show guestwatch all", "% Unknown command:  show guestwatch all\n"},
  };
  for (auto const& c : cases)
    EXPECT_EQ(answer(*session->showGuestWatchAllCallback(), c.command), c.answer) << c.command;
}

// "show guestwatch all" is a valid command, but not for these three: each callback accepts its own
// prefix only. The debug callback's own answer is empty because the inventory has no vm-404, which
// still differs from a refusal.
TEST_F(ShowCommandTest, EachCallbackRefusesAnotherPrefix) {
  struct Case {
    Agent::AgentCommandCallback* callback;
    char const* own;
    char const* ownAnswer;
  } const cases[] = {
      {session->showGuestWatchInterfaceCallback().ptr(), "show guestwatch interface Ethernet1 vnic summary", "TBD"},
      {session->showGuestWatchVmCallback().ptr(), "show guestwatch vm", kVmCountersUsage},
      {session->showGuestWatchDebugCallback().ptr(), "show guestwatch debug vm vm-404", ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(answer(*c.callback, c.own), c.ownAnswer) << c.own;
    EXPECT_EQ(answer(*c.callback, "show guestwatch all"), "% Unknown command: show guestwatch all\n") << c.own;
  }
}

TEST_F(ShowCommandTest, AClientThatHangsUpMidAnswerLeavesTheAgentServing) {
  // Enough neighbour interfaces for an answer far larger than the socket takes at once.
  auto const host = inputs.vi->esxHostIs("host-1");
  // All interfaces share the neighbour leaf1 under different names, so the show-all answer lists
  // 5000 entries below one switch. For the debug document they are part of a single host, which
  // counts as one member and so comes in one piece however long it is.
  for (int i = 0; i < 5000; ++i) {
    auto const pnic = host->pnicIs("vmnic" + std::to_string(i));
    pnic->peerDevIdIs("leaf1");
    pnic->peerIntfIs("Ethernet" + std::to_string(i));
  }
  // signal() returns the former handler, so this both sets the default action and checks that
  // nothing had replaced it. With the default, a SIGPIPE raised by writing to the closed peer
  // would end the test process.
  ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL);
  struct Case {
    Agent::AgentCommandCallback* callback;
    char const* command;
    char const* head;
    char const* tail;
  } const cases[] = {
      {session->showGuestWatchAllCallback().ptr(), "show guestwatch all",
       R"({"_renderMode": "summary", "switches": {"leaf1": {"intfs": {"Ethernet0": )",
       R"("Ethernet999": {"hostName": "--", "switchName": "--", "uplinkName": "--", "vms": {}}}}}})"},
      {session->showGuestWatchDebugCallback().ptr(), "show guestwatch debug all",
       R"({"name": "vi", "objType": "VmwareVI::VI", )",
       R"("vmname": null, "pnicId": 0}}, "modifiedVms": {}, "modifiedHosts": {}, "newPort": {}, )"
       R"("shutDownPorts": {}, "intfToEsxMap": {}})"},
  };
  // The tails show that the second client gets its answer to the end. Ethernet999 closes the
  // show-all answer because the names are ordered as text, where it follows Ethernet4999.
  for (auto const& c : cases) {
    {
      SocketPair gone;
      c.callback->handleCommand(gone.local, c.command);
      // Without queued text the answer would have been delivered whole, and the client could not
      // leave in the middle of it.
      ASSERT_GT(Agent::socketQueued(gone.local), 0U) << c.command;
      char head[16];
      ASSERT_EQ(recv(gone.peer, head, sizeof(head), 0), 16);
      // From here the loop has to meet the closed peer and drop what is still queued; the test
      // waits for the queue to empty before the next client comes.
      gone.peerClose();
      while (Agent::socketQueued(gone.local) > 0) Orb::activityManager()->runOnce(0);
    }
    SocketPair next;
    c.callback->handleCommand(next.local, c.command);
    std::string text;
    do {
      // Each turn sends what the socket has room for, and the read after it makes room for more,
      // so neither works through the answer alone.
      Orb::activityManager()->runOnce(0);
      text += next.peerRead();
    } while (Agent::socketQueued(next.local) > 0);
    text += next.peerRead();
    EXPECT_TRUE(text.starts_with(c.head)) << text.substr(0, 80);
    EXPECT_TRUE(text.ends_with(c.tail)) << text.substr(text.size() - 120);
  }
}

}  // namespace
