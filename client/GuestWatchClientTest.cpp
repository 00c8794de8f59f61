/*
 * Tests the command-line client from its arguments to its exit status, standard output and
 * standard error. Everything goes through `runGuestWatch` in this process, except for direct
 * checks of option parsing. The tests climb in steps: parsing alone, then bare sockets that play a
 * missing, silent or refusing daemon, then a real command server with recording callbacks. In the
 * last step the client runs on a second thread while the test's thread turns the event loop, since
 * neither could finish without the other.
 */
#include "client/GuestWatchClient.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <future>
#include <sstream>

#include "client/ClientOptions.h"
#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/CommandServer.h"
#include "platform/cmdreq/CommandSocketPath.h"
#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"

namespace Client {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> const& args) {
  std::ostringstream out, err;
  int const status = runGuestWatch(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(ClientOptionsTest, OptionsComeBeforeTheWords) {
  // The environment variable replaces the built-in default path, and --socket in turn overrides
  // it, as the second parse shows.
  setenv(Agent::kCommandSocketEnvironment, "/run/gw.sock", 1);
  std::string error;
  auto const plain = parseClientOptions({"show", "guestwatch", "vm", "web 1"}, error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->socketPath, "/run/gw.sock");
  EXPECT_EQ(plain->timeoutSeconds, kDefaultTimeoutSeconds);
  EXPECT_EQ(plain->command, "show guestwatch vm web 1");

  // "--" ends the options, so "--odd" becomes the first command word instead of an unknown option.
  auto const full = parseClientOptions({"--timeout", "2.5", "--socket", "/x.sock", "--", "--odd", "word"}, error);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->socketPath, "/x.sock");
  EXPECT_EQ(full->timeoutSeconds, 2.5);
  EXPECT_EQ(full->command, "--odd word");

  // The variable belongs to the whole process; with it gone, the built-in path must come back.
  unsetenv(Agent::kCommandSocketEnvironment);
  // In root's runtime directory, where no other user can take the name first.
  EXPECT_EQ(parseClientOptions({"dump", "/agent"}, error)->socketPath, "/run/guestwatch/guestwatch.sock");
}

TEST(ClientOptionsTest, SliceAddressesTheCommand) {
  std::string error;
  auto const plain = parseClientOptions({"show", "guestwatch", "all"}, error);
  EXPECT_EQ(commandLine(*plain), "show guestwatch all\n");
  auto const sliced = parseClientOptions({"--slice", "2", "dump", "agents/2"}, error);
  ASSERT_TRUE(sliced);
  EXPECT_EQ(commandLine(*sliced), "slice 2 dump agents/2\n");
}

// Options are parsed before the socket is looked at, so these cases need no daemon. The usage text
// must follow the message on the next line; for --help it goes to standard output instead.
TEST(ClientOptionsTest, UsageErrorsExitWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    char const* message;
  } const cases[] = {
      {{}, "no command given"},
      {{"--socket"}, "--socket needs a value"},
      {{"--timeout", "soon", "show"}, "bad --timeout value soon"},
      {{"--timeout", "-1", "show"}, "bad --timeout value -1"},
      {{"--verbose", "show"}, "unknown option --verbose"},
      {{"--slice", "a b", "show"}, "bad --slice value a b"},
      {{"show", "a\nb"}, "a command word cannot hold a newline"},
  };
  for (auto const& c : cases) {
    auto const r = run(c.args);
    EXPECT_EQ(r.status, kExitUsage) << c.message;
    EXPECT_TRUE(r.err.starts_with(std::string("guestwatch: ") + c.message + "\nusage: ")) << r.err;
  }
  auto const help = run({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_TRUE(help.out.starts_with("usage: guestwatch")) << help.out;
}

class GuestWatchClientTest : public ::testing::Test {
 protected:
  // A socket at `path` that listens, and that nobody serves unless the test does.
  int listening() const {
    sockaddr_un address;
    EXPECT_TRUE(Agent::unixAddressIs(address, path));
    int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
    // From here on the kernel completes connections without an accept, so a client can connect,
    // send a short command and wait.
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
  }

  // Must stay ahead of `path`, which is initialised from it.
  Agent::CliTest::TempDir tmp;
  std::string const path = tmp.file("gw.sock");
};

// Two ways to have no daemon give the same status but different reasons: no file at all, and a
// file left behind.
TEST_F(GuestWatchClientTest, NoDaemonIsReportedWithStatusThree) {
  auto const missing = run({"--socket", path, "show", "guestwatch", "all"});
  EXPECT_EQ(missing.status, kExitUnreachable);
  EXPECT_EQ(missing.err,
            "guestwatch: cannot reach the GuestWatch daemon at " + path + " (No such file or directory)\n");
  EXPECT_EQ(missing.out, "");

  // A socket file that nobody serves any more.
  sockaddr_un address;
  ASSERT_TRUE(Agent::unixAddressIs(address, path));
  int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
  // Closing a bound socket does not remove its file, so the client finds the name but its connect
  // is refused.
  close(fd);
  auto const left = run({"--socket", path, "show", "guestwatch", "all"});
  EXPECT_EQ(left.status, kExitUnreachable);
  EXPECT_EQ(left.err, "guestwatch: cannot reach the GuestWatch daemon at " + path + " (Connection refused)\n");
}

TEST_F(GuestWatchClientTest, SocketOfAnotherUserIsNotTalkedTo) {
  // Giving a file to another user takes root. The client accepts sockets of root or of its own
  // user, which are the same here, so user 65534 is neither.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the socket to another user";
  int const fd = Agent::CliTest::socketFileIs(path, true);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
  auto const r = run({"--socket", path, "--timeout", "0", "show", "guestwatch", "all"});
  EXPECT_EQ(r.status, kExitUnreachable);
  EXPECT_EQ(r.err, "guestwatch: refusing a socket of user 65534 as the GuestWatch daemon at " + path + "\n");
  // Nothing was sent to it.
  EXPECT_LT(accept(fd, nullptr, nullptr), 0);
  close(fd);
}

TEST_F(GuestWatchClientTest, DaemonThatDoesNotAnswerInTimeIsReportedWithStatusFour) {
  // Listening, but nobody ever answers.
  int const fd = listening();
  // With a timeout of 0 the deadline has passed when reading starts; poll then looks once without
  // waiting, which keeps the test quick.
  auto const r = run({"--socket", path, "--timeout", "0", "show", "guestwatch", "all"});
  close(fd);
  EXPECT_EQ(r.status, kExitTimeout);
  EXPECT_EQ(r.err, "guestwatch: no answer within 0 seconds from the GuestWatch daemon at " + path + "\n");
}

// A daemon with too many clients refuses at once and hangs up without reading the command: before it is all
// written (a command longer than the socket holds makes sure of that), or after it arrived unread, which
// makes the client's read after the refusal fail with a reset. Either way the refusal is shown.
TEST_F(GuestWatchClientTest, RefusalOfADaemonThatHangsUpWithoutReadingTheCommandIsShown) {
  // The 4 MiB word cannot be sent in full before the hang-up, so the client's send fails; the
  // 8-letter word arrives whole and stays unread.
  struct Case {
    std::size_t wordLength;
    bool closeOnceArrived;
  } const cases[] = {{4 * 1024 * 1024, false}, {8, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.wordLength);
    int const fd = listening();
    std::string const word(c.wordLength, 'x');
    // The client blocks until the connection ends, so it needs its own thread while this one plays
    // the daemon.
    auto client = std::async(std::launch::async, [&] { return run({"--socket", path, "show", word}); });
    int const connection = accept(fd, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    ASSERT_TRUE(Agent::sendAll(connection, "% Too many CLI connections, try again later\n"));
    pollfd arrived{connection, POLLIN, 0};
    if (c.closeOnceArrived) {
      // Waits up to 5 seconds for the command to arrive but does not read it: closing with unread
      // data is what causes the reset.
      ASSERT_EQ(poll(&arrived, 1, 5000), 1);
    }
    close(connection);
    close(fd);
    // The next case binds the same path, and bind fails while the file exists.
    unlink(path.c_str());
    auto const r = client.get();
    EXPECT_EQ(r.status, kExitErrorAnswer);
    EXPECT_EQ(r.err, "% Too many CLI connections, try again later\n");
    EXPECT_EQ(r.out, "");
  }
}

// The client against the real server; the test's thread runs the loop while the client waits.
class GuestWatchClientServerTest : public GuestWatchClientTest {
 protected:
  void SetUp() override {
    server = std::make_unique<Agent::CommandServer>(path);
    // The server and the state machine below share `dir`, through which a command gets from the
    // socket to its callback.
    server->commandDirIs("GuestWatch", dir);
    sm = Agent::AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
    // The lambda reads `allAnswer` when it is called, so a test may change the answer after SetUp.
    sm->agentCommandCallbackIs(Orb::Ptr<Agent::AgentCommandCallback>(new Agent::CliTest::RecordingCallback(
        "GuestWatch", "ShowGuestWatchAllCallback",
        [this](Orb::U32 socket, std::string const&) { Agent::writeAll(socket, allAnswer); })));
    sm->agentCommandCallbackIs(silent);
    sm->hasNotificationActiveIs(true);
  }

  // Runs the client on another thread and turns the loop here in steps of at most 0.05 seconds,
  // checking after each whether the client is done. Blocking on the future at once would hang the
  // server that the client waits for.
  Outcome ask(std::vector<std::string> words) {
    // The option has to come before the words, or it would be taken for part of the command.
    words.insert(words.begin(), {"--socket", path});
    // The words are captured by copy, so the thread has its own.
    auto client = std::async(std::launch::async, [words] { return run(words); });
    while (client.wait_for(std::chrono::seconds(0)) != std::future_status::ready) Orb::activityManager()->runOnce(0.05);
    return client.get();
  }

  // What the show-all callback writes.
  std::string allAnswer = "{\"switches\": {}}";
  // Declared first, so it is destroyed last, after the server and the state machine that run on
  // it.
  Orb::TestLoop testLoop;
  Orb::Ptr<Orb::Dir> dir{new Orb::Dir("commandRequest")};
  std::unique_ptr<Agent::CommandServer> server;
  Agent::AgentCommandRequestDirSm::Ptr sm;
  // Answers nothing.
  Agent::CliTest::RecordingCallback::Ptr silent{
      new Agent::CliTest::RecordingCallback("GuestWatch", "ShowGuestWatchVmCallback")};
};

TEST_F(GuestWatchClientServerTest, AnswerIsPrintedAndRefusalsGoToStandardError) {
  // The callback's answer has no final newline; the client adds one.
  auto const shown = ask({"show", "guestwatch", "all"});
  EXPECT_EQ(shown.status, kExitOk);
  EXPECT_EQ(shown.out, "{\"switches\": {}}\n");
  EXPECT_EQ(shown.err, "");

  auto const refused = ask({"show", "guestwatch", "nonsense"});
  EXPECT_EQ(refused.status, kExitErrorAnswer);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "% Unknown command: show guestwatch nonsense\n");

  server->dumpHandlerIs([](std::string p) { return "{\"path\": \"" + p + "\"}\n"; });
  auto const dumped = ask({"dump", "/agent/status"});
  EXPECT_EQ(dumped.status, kExitOk);
  EXPECT_EQ(dumped.out, "{\"path\": \"/agent/status\"}\n");
}

// The last line alone decides: "% Usage: x" followed by "more" is a normal answer with status 0,
// and so is "Summary" with an empty last line. For "VM Name\nvNic\n% Usage: x", the two headings
// go to standard output and the rest to standard error, where the missing newline is added. A
// percent sign without a blank after it, as in "%s", is no refusal.
TEST_F(GuestWatchClientServerTest, ALastLineStartingWithPercentIsARefusalAfterHeadingsToo) {
  struct Case {
    char const* answer;
    int status;
    char const* out;
    char const* err;
  } const cases[] = {
      {"VM Name   vNic\n% No counters from vCenter: timed out\n", kExitErrorAnswer, "VM Name   vNic\n",
       "% No counters from vCenter: timed out\n"},
      {"VM Name\nvNic\n% Usage: x", kExitErrorAnswer, "VM Name\nvNic\n", "% Usage: x\n"},
      {"% Usage: x\nmore\n", kExitOk, "% Usage: x\nmore\n", ""},
      {"Summary\n\n", kExitOk, "Summary\n\n", ""},
      {"row\n%s not a refusal\n", kExitOk, "row\n%s not a refusal\n", ""},
      {"\n", kExitOk, "\n", ""},
  };
  for (auto const& c : cases) {
    allAnswer = c.answer;
    auto const r = ask({"show", "guestwatch", "all"});
    EXPECT_EQ(r.status, c.status) << c.answer;
    EXPECT_EQ(r.out, c.out) << c.answer;
    EXPECT_EQ(r.err, c.err) << c.answer;
  }
}

// The shell's quoting is gone by this point: "Network adapter 1" is one argument and joins the
// line without quotes, while the quotes inside "\"vm-12\"" are part of the word and survive.
TEST_F(GuestWatchClientServerTest, WordsReachTheCallbackUnchangedAndNoAnswerIsReported) {
  auto const r = ask(
      {"show", "guestwatch", "vm", "\"vm-12\"", "Ethernet1", "True", "Network adapter 1", "a/b%s", "vnic", "counters"});
  // An ASSERT, because `calls[0]` is read next.
  ASSERT_EQ(silent->calls.size(), 1U);
  EXPECT_EQ(silent->calls[0].second,
            "show guestwatch vm \"vm-12\" Ethernet1 True Network adapter 1 a/b%s vnic counters");
  // The connection ended without a byte, which counts as an error answer and not as a timeout.
  EXPECT_EQ(r.status, kExitErrorAnswer);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "guestwatch: nothing to show\n");
  EXPECT_NE(
      run({"--help"})
          .out.find("guestwatch show guestwatch vm '\"vm-12\"' Ethernet1 True 'Network adapter 1' vnic counters\n"),
      std::string::npos);
}

}  // namespace
}  // namespace Client
