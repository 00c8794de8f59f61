#include "platform/cmdreq/CommandServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"

namespace Agent {
namespace {

using CliTest::RecordingCallback;

// A client of the test: it sends, the loop runs, then the answer is read as far as it has come.
class Client {
 public:
  explicit Client(std::string const& path) : fd_(connectUnix(path)) {}
  ~Client() { hangUp(); }
  Client(Client const&) = delete;
  Client& operator=(Client const&) = delete;

  bool connected() const { return fd_ >= 0; }
  void send(std::string const& text) const { EXPECT_TRUE(writeAll(static_cast<Orb::U32>(fd_), text)); }
  void endSending() const { shutdown(fd_, SHUT_WR); }
  void hangUp() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
  }
  // The answer so far, and whether the daemon has ended the connection.
  std::pair<std::string, bool> answer() const {
    std::string text;
    char buffer[4096];
    for (;;) {
      ssize_t const n = recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n <= 0) return {text, n == 0};
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

class CommandServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_DFL);
    server = std::make_unique<CommandServer>(tmp.file("gw.sock"));
    server->commandDirIs("GuestWatch", dir);
  }

  // Sends one command and returns the whole answer; fails when the connection stays open. A text
  // without a newline is ended by closing the sending side.
  std::string ask(std::string const& command) {
    Client client(server->path());
    EXPECT_TRUE(client.connected());
    client.send(command);
    if (!command.ends_with('\n')) client.endSending();
    Orb::activityManager()->runUntilIdle();
    auto const [text, ended] = client.answer();
    EXPECT_TRUE(ended) << command;
    return text;
  }

  // A machine over the agent's directory whose callbacks answer "type|command".
  AgentCommandRequestDirSm::Ptr machine(std::vector<char const*> const& types) {
    auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
    for (auto type : types)
      sm->agentCommandCallbackIs(Orb::Ptr<AgentCommandCallback>(
          new RecordingCallback("GuestWatch", type, [type](Orb::U32 socket, std::string const& command) {
            writeAll(socket, std::string(type) + "|" + command);
          })));
    sm->hasNotificationActiveIs(true);
    return sm;
  }

  Orb::TestLoop testLoop;
  CliTest::TempDir tmp;
  Orb::Ptr<Orb::Dir> dir{new Orb::Dir("commandRequest")};
  std::unique_ptr<CommandServer> server;
};

TEST_F(CommandServerTest, ShowCommandsReachTheCallbacksOfTheirTypes) {
  auto session = machine({"ShowGuestWatchAllCallback", "ShowGuestWatchInterfaceCallback", "ShowGuestWatchVmCallback",
                          "ShowGuestWatchDebugCallback"});
  auto vShield = machine({"VShieldCallback"});
  struct Case {
    char const* sent;
    char const* answer;
  } const cases[] = {
      {"show guestwatch all\n", "ShowGuestWatchAllCallback|show guestwatch all"},
      {"show guestwatch interface Ethernet1 vnic summary\r\n",
       "ShowGuestWatchInterfaceCallback|show guestwatch interface Ethernet1 vnic summary"},
      {"show guestwatch vm web-1 vnic counters\n", "ShowGuestWatchVmCallback|show guestwatch vm web-1 vnic counters"},
      {"show guestwatch debug all\n", "ShowGuestWatchDebugCallback|show guestwatch debug all"},
      // The text is passed on unchanged, blanks included; closing the sending side ends it too.
      {"show guestwatch vxlan segment pool  tz-1 ", "VShieldCallback|show guestwatch vxlan segment pool  tz-1 "},
  };
  for (auto const& c : cases) EXPECT_EQ(ask(c.sent), c.answer) << c.sent;
  EXPECT_EQ(dir->entries(), 0u);
}

TEST_F(CommandServerTest, ServerRefusesWhatNoCallbackTakes) {
  auto session = machine({"ShowGuestWatchAllCallback"});
  struct Case {
    char const* sent;
    char const* answer;
  } const cases[] = {
      {"show guestwatch everything\n", "% Unknown command: show guestwatch everything\n"},
      {"\n", "% Empty command\n"},
      {"show guestwatch vxlan vm\n", "% The GuestWatch agent cannot answer this command now\n"},
  };
  for (auto const& c : cases) EXPECT_EQ(ask(c.sent), c.answer) << c.sent;
  EXPECT_EQ(dir->entries(), 0u);
  EXPECT_EQ(ask(std::string(20000, 'x')), "% Command too long\n");

  server->commandDirDel("GuestWatch");
  EXPECT_EQ(ask("show guestwatch all\n"), "% The GuestWatch agent is not running\n");
}

TEST_F(CommandServerTest, DumpIsAnsweredByTheHostsHandler) {
  EXPECT_EQ(ask("dump /agent\n"), "% no dump handler\n");
  std::vector<std::string> paths;
  server->dumpHandlerIs([&](std::string path) {
    paths.push_back(path);
    return std::string("{\"path\": \"") + path + "\"}";
  });
  EXPECT_EQ(ask("dump   /agent/status \n"), "{\"path\": \"/agent/status\"}");
  EXPECT_EQ(ask("dump\n"), "{\"path\": \"\"}");
  EXPECT_EQ(ask("dumpster\n"), "% Unknown command: dumpster\n");
  EXPECT_EQ(paths, (std::vector<std::string>{"/agent/status", ""}));
}

TEST_F(CommandServerTest, SocketFileIsGroupReadableAndWritableOnly) {
  struct stat st {};
  ASSERT_EQ(stat(server->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(CommandServerTest, ClientThatLeavesBeforeTheAnswerDoesNotStopTheServer) {
  Orb::U32 heldSocket = 0;
  auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
  sm->agentCommandCallbackIs(Orb::Ptr<AgentCommandCallback>(
      new RecordingCallback("GuestWatch", "ShowGuestWatchVmCallback", [&](Orb::U32 socket, std::string const&) {
        heldSocket = socket;
        holdSocket(socket);
      })));
  sm->hasNotificationActiveIs(true);
  // One leaves while its answer is pending, one before the server's own answer, one without a word.
  Client pending(server->path());
  pending.send("show guestwatch vm web-1 vnic counters\n");
  Client refused(server->path());
  refused.send("show guestwatch nothing\n");
  refused.hangUp();
  Client silent(server->path());
  silent.hangUp();
  Orb::activityManager()->runUntilIdle();
  pending.hangUp();
  ASSERT_NE(heldSocket, 0u);
  Orb::activityManager()->runUntilIdle();
  EXPECT_FALSE(writeAll(heldSocket, std::string(1 << 20, 'x')));
  closeSocket(heldSocket);
  EXPECT_EQ(ask("dump /\n"), "% no dump handler\n");
}

TEST_F(CommandServerTest, ServedSocketIsNotTakenOverButALeftOneIs) {
  EXPECT_THROW(CommandServer other(server->path()), Orb::ErrnoException);
  EXPECT_EQ(ask("dump\n"), "% no dump handler\n");

  // A socket file whose daemon has gone.
  std::string const left = tmp.file("left.sock");
  sockaddr_un address;
  ASSERT_TRUE(unixAddressIs(address, left));
  int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
  close(fd);
  CommandServer replacement(left);
  Client client(left);
  EXPECT_TRUE(client.connected());
}

}  // namespace
}  // namespace Agent
