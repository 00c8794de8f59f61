#include "platform/cmdreq/CommandServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Alarm.h"
#include "platform/orb/TestLoop.h"
#include "platform/orb/Trace.h"

namespace Agent {
namespace {

using CliTest::RecordingCallback;

// A client of the test: it sends, the loop runs, then the answer is read as far as it has come.
class Client {
 public:
  // Connecting needs no run of the loop: the kernel completes it while the listener's backlog has
  // room, before the server accepts.
  explicit Client(std::string const& path) : fd_(connectUnix(path)) {}
  ~Client() { hangUp(); }
  Client(Client const&) = delete;
  Client& operator=(Client const&) = delete;

  bool connected() const { return fd_ >= 0; }
  void send(std::string const& text) const { EXPECT_TRUE(sendAll(fd_, text)); }
  void endSending() const { shutdown(fd_, SHUT_WR); }
  void hangUp() {
    // The exchange leaves -1 behind, so the destructor does not close the number again after an
    // explicit hangUp, when it may already belong to another connection.
    if (fd_ >= 0) close(std::exchange(fd_, -1));
  }
  // The answer so far (at most `most` bytes of it), and whether the daemon has ended the connection.
  std::pair<std::string, bool> answer(std::size_t most = std::string::npos) const {
    std::string text;
    char buffer[4096];
    while (text.size() < most) {
      // Without waiting, recv returns 0 at the end of the connection and -1 when nothing has
      // arrived yet, so only 0 is reported as ended. Asking for no more than what is left of
      // `most` keeps the other bytes in the socket: answer(1) takes exactly one.
      ssize_t const n = recv(fd_, buffer, std::min(sizeof(buffer), most - text.size()), MSG_DONTWAIT);
      if (n <= 0) return {text, n == 0};
      text.append(buffer, static_cast<std::size_t>(n));
    }
    // Reached when `most` bytes are read; whether the connection has ended is not looked at then.
    return {text, false};
  }

 private:
  int fd_;
};

class CommandServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the default action, a write to a departed client that raised SIGPIPE would end the test
    // process, so the tests also show that no such signal comes.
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
    // Only the sending side is closed, so the answer can still be read.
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
            // The callback neither holds nor closes the connection; it is closed after the
            // callback returns, which is what lets ask see the end.
            writeAll(socket, std::string(type) + "|" + command);
          })));
    sm->hasNotificationActiveIs(true);
    return sm;
  }

  // Members are destroyed in reverse order: the server goes first, while the directory, the
  // temporary files and the loop still exist.
  Orb::TestLoop testLoop;
  CliTest::TempDir tmp;
  Orb::Ptr<Orb::Dir> dir{new Orb::Dir("commandRequest")};
  std::unique_ptr<CommandServer> server;
};

// Each command must reach the one callback registered for its type. The carriage return before a
// newline is cut off with it, while the blanks inside and at the end of the last command survive.
TEST_F(CommandServerTest, ShowCommandsReachTheCallbacksOfTheirTypes) {
  auto session = machine({"ShowGuestWatchAllCallback", "ShowGuestWatchInterfaceCallback", "ShowGuestWatchVmCallback",
                          "ShowGuestWatchDebugCallback"});
  // Both machines work on one directory, so the vxlan command has to pass the first one by and be
  // answered here.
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
  // No request stays behind once it is answered.
  EXPECT_EQ(dir->entries(), 0u);
}

TEST_F(CommandServerTest, ServerRefusesWhatNoCallbackTakes) {
  auto session = machine({"ShowGuestWatchAllCallback"});
  // The refusals differ in how far the command gets: the first has no route, the second has no
  // text, and the third has a route but no callback of its type in this machine.
  struct Case {
    char const* sent;
    char const* answer;
  } const cases[] = {
      {"show guestwatch everything\n", "% Unknown command: show guestwatch everything\n"},
      {"\n", "% Empty command\n"},
      {"show guestwatch vxlan vm\n", "% The GuestWatch agent cannot answer this command now\n"},
  };
  for (auto const& c : cases) EXPECT_EQ(ask(c.sent), c.answer) << c.sent;
  // The request that nobody took has been removed as well.
  EXPECT_EQ(dir->entries(), 0u);
  EXPECT_EQ(ask(std::string(20000, 'x')), "% Command too long\n");

  // The route is still known but its agent has no directory now, which gives another answer than a
  // missing callback does.
  server->commandDirDel("GuestWatch");
  EXPECT_EQ(ask("show guestwatch all\n"), "% The GuestWatch agent is not running\n");
}

// The handler gets the path without the blanks around it, and an empty path for a bare "dump". The
// word must match as a whole: "dumpster" is an unknown command and does not reach the handler, as
// the two recorded paths confirm.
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

// A client may leave at any stage without harm to the server or its other clients. The held
// connection stays registered after its client has gone, so the late write has to report failure
// by its result, and the owner still has to close it.
TEST_F(CommandServerTest, ClientThatLeavesBeforeTheAnswerDoesNotStopTheServer) {
  Orb::U32 heldSocket = 0;
  auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
  sm->agentCommandCallbackIs(Orb::Ptr<AgentCommandCallback>(
      new RecordingCallback("GuestWatch", "ShowGuestWatchVmCallback", [&](Orb::U32 socket, std::string const&) {
        heldSocket = socket;
        // Without the hold, the connection would be closed as soon as the callback returned, and
        // there would be no late answer to try.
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
  // This run takes in all three connections and brings the pending command to its callback, which
  // sets heldSocket.
  Orb::activityManager()->runUntilIdle();
  pending.hangUp();
  ASSERT_NE(heldSocket, 0u);
  Orb::activityManager()->runUntilIdle();
  // The send fails, which marks the connection as given up but leaves it registered, since it is
  // not being closed yet; closeSocket then finishes it.
  EXPECT_FALSE(writeAll(heldSocket, std::string(1 << 20, 'x')));
  closeSocket(heldSocket);
  EXPECT_EQ(ask("dump /\n"), "% no dump handler\n");
}

TEST_F(CommandServerTest, ClientBytesAreEchoedEscapedInTheAnswerAndTheTrace) {
  using namespace std::string_literals;
  Orb::TraceCapture traces;
  Orb::traceSettingsIs("GuestWatch/5");
  // The s suffix keeps the text beyond its zero byte. The client's own backslash comes back
  // doubled, so a typed "\x1b" cannot be confused with an escaped control byte.
  EXPECT_EQ(ask("show \x1b]0;owned\x07\0\\x\n"s), "% Unknown command: show \\x1b]0;owned\\x07\\x00\\\\x\n");
  Orb::traceSettingsIs("");
  bool traced = false;
  for (auto const& r : traces.records()) {
    std::string const& message = r.message.stringValue();
    EXPECT_EQ(message.find_first_of("\x1b\x07"s + '\0'), std::string::npos) << message;
    // At least one record must show the escaped command; otherwise the check above could pass on
    // an empty trace.
    traced |= message.find("cmd: show \\x1b]0;owned\\x07\\x00\\\\x") != std::string::npos;
  }
  EXPECT_TRUE(traced);
}

TEST_F(CommandServerTest, ConnectionWithoutACommandLineIsAnsweredAndClosedAtTheReadDeadline) {
  auto* const loop = Orb::activityManager();
  std::pair<std::string, bool> const timedOut{"% No complete command line received in time\n", true};
  Client silent(server->path());
  Client partial(server->path());
  // Without a newline or the end of sending this is not yet a command, so it is timed out just
  // like silence.
  partial.send("show guestwatch al");
  loop->runUntilIdle();
  loop->advanceBy(CommandServer::kReadSeconds / 2);
  Client later(server->path());
  loop->runUntilIdle();
  loop->advanceBy(CommandServer::kReadSeconds / 2 - 0.5);
  EXPECT_EQ(silent.answer(), std::make_pair(std::string(), false));
  EXPECT_EQ(partial.answer(), std::make_pair(std::string(), false));
  loop->advanceBy(1);
  EXPECT_EQ(silent.answer(), timedOut);
  EXPECT_EQ(partial.answer(), timedOut);
  // Each connection has its own time.
  EXPECT_EQ(later.answer(), std::make_pair(std::string(), false));
  loop->advanceBy(CommandServer::kReadSeconds / 2);
  EXPECT_EQ(later.answer(), timedOut);
}

// The clock running faster (a test aid) leaves the client its time: it keeps real time, so does the
// read time-out.
TEST_F(CommandServerTest, ReadDeadlineIsRealTimeWhenTheClockRunsFaster) {
  auto* const loop = Orb::activityManager();
  loop->resetForTest(false);
  loop->timeScaleIs(100.0);
  server = std::make_unique<CommandServer>(tmp.file("real-time.sock"));
  server->dumpHandlerIs([](std::string path) { return "{\"path\": \"" + path + "\"}"; });
  auto const runFor = [&](std::chrono::milliseconds real, std::function<bool()> const& done) {
    auto const end = std::chrono::steady_clock::now() + real;
    while (!done() && std::chrono::steady_clock::now() < end) loop->runOnce(0.01);
  };
  Client client(server->path());
  // Half a second: five times the read time-out on the clock.
  runFor(std::chrono::milliseconds(500), [] { return false; });
  client.send("dump /agent\n");
  std::pair<std::string, bool> answer;
  runFor(std::chrono::seconds(10), [&] {
    auto const more = client.answer();
    answer = {answer.first + more.first, more.second};
    return more.second;
  });
  EXPECT_EQ(answer, std::make_pair(std::string("{\"path\": \"/agent\"}"), true));
}

// Silent connections count towards the cap: 32 of them fill it, the next client is refused, and
// those already held notice nothing. One hang-up frees a place once the loop has seen it.
TEST_F(CommandServerTest, ConnectionsBeyondTheCapAreRefusedWithALine) {
  std::vector<std::unique_ptr<Client>> clients;
  for (std::size_t i = 0; i < CommandServer::kMaxConnections; ++i)
    clients.push_back(std::make_unique<Client>(server->path()));
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(ask("dump\n"), "% Too many CLI connections, try again later\n");
  EXPECT_EQ(clients.back()->answer(), std::make_pair(std::string(), false));
  clients.front()->hangUp();
  Orb::activityManager()->runUntilIdle();
  EXPECT_EQ(ask("dump\n"), "% no dump handler\n");
}

// Clients that keep connecting while the server is full are refused, and the server still reads the commands
// of the connections it holds.
TEST_F(CommandServerTest, AFloodOfConnectionsDoesNotKeepTheHeldOnesWaiting) {
  std::vector<std::unique_ptr<Client>> held;
  for (std::size_t i = 0; i < CommandServer::kMaxConnections; ++i)
    held.push_back(std::make_unique<Client>(server->path()));
  Orb::activityManager()->runUntilIdle();
  // Real time is used here because the flooders are threads that do not follow the loop's clock.
  auto const floodEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  constexpr int kFlooders = 8;
  std::atomic<int> flooding = kFlooders;
  std::vector<std::thread> flood;
  for (int t = 0; t < kFlooders; ++t)
    flood.emplace_back([&] {
      while (std::chrono::steady_clock::now() < floodEnd) close(connectUnix(server->path()));
      --flooding;
    });
  held.back()->send("dump\n");
  auto const asked = std::chrono::steady_clock::now();
  std::pair<std::string, bool> answer;
  std::optional<double> waited;
  // The loop runs on until the flood is over: a flooder waits in connect while the backlog is full.
  while (flooding > 0) {
    Orb::activityManager()->runOnce(0.01);
    if (waited) continue;
    answer = held.back()->answer();
    if (answer.second) waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  }
  // Every flooder has left its loop by now, so the joins cannot wait on a connect that only a
  // running server would complete.
  for (auto& thread : flood) thread.join();
  EXPECT_EQ(answer, std::make_pair(std::string("% no dump handler\n"), true));
  ASSERT_TRUE(waited);
  // The flood lasts 10 seconds, so an answer within 2 came during it and not after it.
  EXPECT_LT(*waited, 2.0);
}

TEST_F(CommandServerTest, OutOfDescriptorsPausesAcceptingInsteadOfSpinning) {
  auto* const loop = Orb::activityManager();
  // Served once first: the sanitizers check each type once, with a descriptor they cannot get later.
  EXPECT_EQ(ask("dump\n"), "% no dump handler\n");
  // Connected before the limit is lowered, so the client has its descriptor and only the server's
  // accept is left to fail.
  Client waiting(server->path());
  waiting.send("dump\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The lowest free number is the first one over the limit: accept fails with EMFILE.
  int const next = dup(0);
  close(next);
  rlimit low = saved;
  // The limit is one above the highest number allowed. If dup returned 12, a limit of 12 permits
  // numbers up to 11, all of them taken.
  low.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // The passes are bounded because a server that retried accept at once would never let the loop
  // become idle.
  for (int pass = 0; pass < 1000 && loop->runOnce(0.0); ++pass) {
  }
  bool const idle = !loop->runOnce(0.0);
  // Restored before the expectations, so that what follows can open descriptors again.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_TRUE(idle);
  EXPECT_EQ(waiting.answer(), std::make_pair(std::string(), false));
  // The pause ends here; the connection has waited in the backlog with its command already sent.
  loop->advanceBy(CommandServer::kAcceptPauseSeconds);
  EXPECT_EQ(waiting.answer(), std::make_pair(std::string("% no dump handler\n"), true));
}

// One client takes a byte a second of an answer over 4 MiB, while others ask and a timer ticks.
// Taking single bytes makes no room for more of the queue, so the answer's 30 seconds are not
// renewed and it is given up.
TEST_F(CommandServerTest, SlowReaderOfALargeAnswerHoldsUpNeitherOtherClientsNorTimers) {
  auto* const loop = Orb::activityManager();
  auto const wallStart = std::chrono::steady_clock::now();
  std::string large;
  for (int i = 0; large.size() < 4 * 1024 * 1024; ++i) large += "{\"vm\": \"web-" + std::to_string(i) + "\"}\n";
  Orb::U32 answered = 0;
  auto sm = AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
  sm->agentCommandCallbackIs(Orb::Ptr<AgentCommandCallback>(
      new RecordingCallback("GuestWatch", "ShowGuestWatchAllCallback", [&](Orb::U32 socket, std::string const&) {
        answered = socket;
        // Most of the text stays queued. The connection is closed after the callback, but stays
        // registered until its queue is out or given up.
        writeAll(socket, large);
      })));
  sm->hasNotificationActiveIs(true);
  // The agent's other work: a timer due every second.
  std::vector<double> ticks;
  // The raw pointer lets the callback set its own alarm again; `timer` is the owner.
  Orb::Alarm* tick = nullptr;
  Orb::Alarm::Ptr const timer(tick = new Orb::Alarm([&] {
                                ticks.push_back(Orb::now());
                                // Counted from the moment the callback runs, so one late tick
                                // would shift all later ones and fail the comparison with 1, 2, 3
                                // and so on.
                                tick->timeMinIs(Orb::now() + 1);
                              }));
  timer->timeMinIs(1);

  Client slow(server->path());
  slow.send("show guestwatch all\n");
  loop->runUntilIdle();
  ASSERT_NE(answered, 0u);
  std::string received;
  int const seconds = static_cast<int>(kAnswerSeconds) + 5;
  for (int t = 1; t <= seconds; ++t) {
    received += slow.answer(1).first;
    EXPECT_EQ(ask("dump /\n"), "% no dump handler\n") << "second " << t;
    // Checked before the clock moves to t: at t = 30 it still reads 29 and the connection is open,
    // at t = 31 it reads 30 and the deadline has passed.
    EXPECT_EQ(socketOpen(answered), t <= kAnswerSeconds) << "second " << t;
    loop->advanceTo(t);
  }
  std::vector<double> everySecond;
  for (int t = 1; t <= seconds; ++t) everySecond.push_back(t);
  EXPECT_EQ(ticks, everySecond);
  // The slow client got a beginning of the answer, then the end of the connection.
  auto const [rest, ended] = slow.answer();
  received += rest;
  EXPECT_TRUE(ended);
  EXPECT_LT(received.size(), large.size());
  EXPECT_TRUE(large.starts_with(received));
  // The 35 seconds of the loop's clock must pass in under 3 real ones, which a blocking send would
  // not allow.
  EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(3));
}

TEST_F(CommandServerTest, ServedSocketIsNotTakenOverButALeftOneIs) {
  EXPECT_THROW(CommandServer other(server->path()), Orb::ErrnoException);
  // The failed attempt has left the first server's socket file in place and working.
  EXPECT_EQ(ask("dump\n"), "% no dump handler\n");

  // A socket file whose daemon has gone.
  std::string const left = tmp.file("left.sock");
  ASSERT_GE(CliTest::socketFileIs(left), 0);
  CommandServer replacement(left);
  Client client(left);
  EXPECT_TRUE(client.connected());
}

TEST_F(CommandServerTest, SocketPathOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the socket to another user";
  // Another user's socket, left or served, could be waiting for the administrator's commands.
  std::string const planted = tmp.file("planted.sock");
  ASSERT_GE(CliTest::socketFileIs(planted), 0);
  // The number only has to differ from root, who runs the test when it gets this far.
  ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
  EXPECT_THROW(CommandServer taken(planted), Orb::ErrnoException);
  struct stat st {};
  ASSERT_EQ(lstat(planted.c_str(), &st), 0);
  // The refusal also leaves the file there, with its owner unchanged.
  EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(CommandServerTest, CommandHandlerSeesEachCommandFirstAndConnectionsCanBeHandedIn) {
  server->commandHandlerIs([](int fd, std::string const& command) -> std::optional<std::string> {
    // A returned text is sent by the server, which then ends the connection; returning nothing
    // leaves both to the handler, as below.
    if (command != "mine") return "% routed: " + command + "\n";
    writeAll(static_cast<Orb::U32>(fd), "taken\n");
    closeSocket(static_cast<Orb::U32>(fd));
    return std::nullopt;
  });
  EXPECT_EQ(ask("mine\n"), "taken\n");
  // The handler comes before the routes, so even a known show command ends here.
  EXPECT_EQ(ask("show guestwatch all\n"), "% routed: show guestwatch all\n");

  // A server without a socket of its own answers connections accepted elsewhere.
  CommandServer inner("");
  inner.dumpHandlerIs([](std::string path) { return "{\"path\": \"" + path + "\"}\n"; });
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  inner.commandIs(ends[0], "dump a/b");
  // The short answer fits the socket at once, so the descriptor is closed without a run of the
  // loop, and the test closes only its own end.
  EXPECT_FALSE(socketOpen(static_cast<Orb::U32>(ends[0])));
  char buffer[64];
  ssize_t const n = recv(ends[1], buffer, sizeof buffer, 0);
  // A failed recv gives -1, which would become a huge length if converted unclamped.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "{\"path\": \"a/b\"}\n");
  close(ends[1]);
}

// A connection handed in answered as the inner server answers it: the text, and whether it was closed.
std::pair<std::string, bool> handIn(CommandServer& server, std::string const& command) {
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  server.commandIs(ends[0], command);
  char buffer[256];
  ssize_t const n = recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT);
  close(ends[1]);
  return {std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), !socketOpen(ends[0])};
}

// A slice's server takes connections handed in only up to the cap, and no new command while the answers
// waiting for their clients pass the budget; the refused get one line, the others are served again after.
TEST_F(CommandServerTest, HandedInConnectionsBeyondTheCapOrTheQueuedBudgetAreRefusedWithALine) {
  CommandServer inner("");
  inner.dumpHandlerIs([](std::string const&) { return "{}\n"; });
  std::vector<std::array<int, 2>> held(CommandServer::kMaxConnections);
  for (auto& ends : held) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0);
    socketOpenIs(static_cast<Orb::U32>(ends[0]));
  }
  EXPECT_EQ(handIn(inner, "dump a"),
            std::make_pair(std::string("% Too many CLI connections, try again later\n"), true));
  closeSocket(static_cast<Orb::U32>(held.back()[0]));
  close(held.back()[1]);
  held.pop_back();
  EXPECT_EQ(handIn(inner, "dump a"), std::make_pair(std::string("{}\n"), true));

  // One client that does not read has the whole budget waiting.
  auto const reader = static_cast<Orb::U32>(held.front()[0]);
  std::string const piece(1024 * 1024, 'x');
  for (std::size_t queued = 0; queued <= kQueuedBytesBudget; queued += piece.size()) writeAll(reader, piece);
  EXPECT_GE(socketsQueued(), kQueuedBytesBudget);
  EXPECT_EQ(handIn(inner, "dump a"),
            std::make_pair(std::string("% Too many CLI answers waiting for their clients, try again later\n"), true));
  // Once it is given up, new commands are served.
  Orb::activityManager()->advanceBy(kAnswerSeconds + 1);
  EXPECT_EQ(socketsQueued(), 0u);
  EXPECT_EQ(handIn(inner, "dump a"), std::make_pair(std::string("{}\n"), true));
  for (auto& ends : held) {
    closeSocket(static_cast<Orb::U32>(ends[0]));
    close(ends[1]);
  }
}

}  // namespace
}  // namespace Agent
