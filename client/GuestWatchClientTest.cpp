/*
 * Tests the client through runGuestWatch(), from parsing its arguments to what it prints and the
 * status it returns. The first tests need no daemon, as they end before anything is sent.
 * GuestWatchClientTest adds a socket path on which a test plays the missing, silent or refusing
 * daemon itself. GuestWatchClientServerTest puts a real CommandServer on that path; there the
 * client runs on a second thread while the test's thread runs the server's loop, so those tests go
 * through ask() and not run().
 */
#include "client/GuestWatchClient.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <future>
#include <sstream>

#include "client/ClientOptions.h"
#include "client/Commands.h"
#include "platform/cmdreq/AgentCommandRequestDirSm.h"
#include "platform/cmdreq/CliTestSupport.h"
#include "platform/cmdreq/CommandServer.h"
#include "platform/cmdreq/CommandSocketPath.h"
#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"

namespace Client {
namespace {

// What one run of the client left behind, with the two streams kept apart because the tests check
// which text goes where. The client's source has an Outcome of its own; both are in unnamed
// namespaces and do not clash.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Blocks until the client has finished, so the calling thread cannot serve it meanwhile.
// `terminal` is only passed on: the string streams here are never one, and the flag alone turns on
// the indenting of JSON.
Outcome run(std::vector<std::string> const& args, bool terminal = false) {
  std::ostringstream out, err;
  int const status = runGuestWatch(args, out, err, terminal);
  return {status, out.str(), err.str()};
}

TEST(ClientOptionsTest, OptionsComeBeforeTheWords) {
  // Without --socket the path comes from the environment. The variable belongs to the whole
  // process, so it is removed again below, which also brings out the built-in path.
  setenv(Agent::kCommandSocketEnvironment, "/run/gw.sock", 1);
  std::string error;
  // The last argument holds a blank, and in the joined command nothing marks it as one word any
  // more.
  auto const plain = parseClientOptions({"show", "guestwatch", "vm", "web 1"}, error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->socketPath, "/run/gw.sock");
  EXPECT_EQ(plain->timeoutSeconds, kDefaultTimeoutSeconds);
  EXPECT_EQ(plain->command, "show guestwatch vm web 1");

  // The variable is still set here, so this also shows that --socket goes before it. After "--" a
  // word with dashes is part of the command and not an unknown option.
  auto const full = parseClientOptions({"--timeout", "2.5", "--socket", "/x.sock", "--", "--odd", "word"}, error);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->socketPath, "/x.sock");
  EXPECT_EQ(full->timeoutSeconds, 2.5);
  EXPECT_EQ(full->command, "--odd word");

  unsetenv(Agent::kCommandSocketEnvironment);
  // In root's runtime directory, where no other user can take the name first.
  EXPECT_EQ(parseClientOptions({"dump", "/agent"}, error)->socketPath, "/run/guestwatch/guestwatch.sock");
}

TEST(ClientOptionsTest, SliceAddressesTheCommand) {
  std::string error;
  auto const plain = parseClientOptions({"show", "guestwatch", "all"}, error);
  EXPECT_EQ(commandLine(*plain), "show guestwatch all\n");
  // The slice is put in front as two words of the line, while the command's own words stay as they
  // were.
  auto const sliced = parseClientOptions({"--slice", "2", "dump", "agents/2"}, error);
  ASSERT_TRUE(sliced);
  EXPECT_EQ(commandLine(*sliced), "slice 2 dump agents/2\n");
}

TEST(ClientOptionsTest, UsageErrorsExitWithStatusTwo) {
  // `message` is the whole first line after the program's name; the synopsis has to follow on the
  // next line. The empty argument list fails only at the end of parsing, the others at the
  // argument that is wrong.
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
    // No --socket is needed, since parsing fails before the path is used.
    auto const r = run(c.args);
    EXPECT_EQ(r.status, kExitUsage) << c.message;
    EXPECT_TRUE(r.err.starts_with(std::string("guestwatch: ") + c.message + "\nusage: ")) << r.err;
  }
  auto const help = run({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_TRUE(help.out.starts_with("usage: guestwatch")) << help.out;
}

TEST(ClientOptionsTest, HelpListsEveryCommandAndVersionNamesTheRelease) {
  auto const help = run({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_EQ(help.err, "");
  // Walks the same table the help is made from, so a command added there is covered without a
  // change here.
  for (auto const& form : commandForms()) EXPECT_NE(help.out.find(form.syntax), std::string::npos) << form.syntax;
  for (char const* option : {"--socket PATH", "--slice S", "--timeout SECONDS", "(default: 10)", "--json"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  auto const version = run({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_TRUE(version.out.starts_with("guestwatch ") && version.out.ends_with("\n")) << version.out;
  // "unknown" is what the client prints when it is built without GW_VERSION, so this test passes
  // only in a build that defines it.
  EXPECT_EQ(version.out.find("unknown"), std::string::npos) << version.out;
}

// A command whose form is wrong is not sent (there is no daemon here): its usage says what it takes.
TEST(ClientOptionsTest, MalformedCommandsGetTheirUsage) {
  // The commands are stopped by checkCommand(), after the options have been parsed without error.
  // For a family with several forms `usage` is only the first of them, which is why `vxlan vm x`
  // expects the segment pool line: both vxlan commands share one usage.
  struct Case {
    std::vector<std::string> words;
    char const* wrong;
    char const* usage;  // the usage's first line
  } const cases[] = {
      {{"show", "guestwatch", "all", "x"},
       "show guestwatch all takes nothing or mac MAC-ADDRESS",
       "usage: show guestwatch all\n"},
      {{"show", "guestwatch", "all", "mac"}, "mac needs a MAC address", "usage: show guestwatch all\n"},
      {{"show", "guestwatch", "debug"},
       "debug takes all, vm VM-REFERENCE or esx HOST-REFERENCE",
       "usage: show guestwatch debug all\n"},
      {{"show", "guestwatch", "debug", "vm"}, "debug vm needs a VM reference", "usage: show guestwatch debug all\n"},
      {{"show", "guestwatch", "debug", "esx"},
       "debug esx needs an ESX host reference",
       "usage: show guestwatch debug all\n"},
      {{"show", "guestwatch", "debug", "all", "now"},
       "debug takes all, vm VM-REFERENCE or esx HOST-REFERENCE",
       "usage: show guestwatch debug all\n"},
      {{"show", "guestwatch", "interface", "Ethernet1"},
       "interface needs an interface, its port-channel (or None) and vnic counters",
       "usage: show guestwatch interface INTERFACE PORT-CHANNEL|None vnic counters\n"},
      {{"show", "guestwatch", "vm", "vm-12", "Ethernet1", "True", "Network adapter 1", "vnic", "counters"},
       "vm needs a quoted VM reference, an interface, True or False, a vNIC label and vnic counters",
       "usage: show guestwatch vm \"VM-REFERENCE\" INTERFACE True|False VNIC-LABEL vnic counters\n"},
      {{"show", "guestwatch", "vxlan", "segment", "pool"},
       "segment pool needs a transport zone's name",
       "usage: show guestwatch vxlan segment pool TRANSPORT-ZONE\n"},
      {{"show", "guestwatch", "vxlan"},
       "vxlan takes segment pool TRANSPORT-ZONE or vm",
       "usage: show guestwatch vxlan segment pool TRANSPORT-ZONE\n"},
      {{"show", "guestwatch", "vxlan", "vm", "x"},
       "vxlan vm takes nothing more",
       "usage: show guestwatch vxlan segment pool TRANSPORT-ZONE\n"},
      {{"dump", "a", "b"}, "dump takes one path", "usage: dump PATH\n"},
  };
  for (auto const& c : cases) {
    // No socket exists at this path, so a command that was sent after all would end with
    // kExitUnreachable. Status kExitUsage thus proves that it was refused before any connection.
    std::vector<std::string> args{"--socket", "/nonexistent/gw.sock"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto const r = run(args);
    EXPECT_EQ(r.status, kExitUsage) << c.wrong;
    // A prefix is compared because further usage lines may follow the first.
    EXPECT_TRUE(r.err.starts_with(std::string("guestwatch: ") + c.wrong + "\n" + c.usage)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Gives each test a temporary directory of its own, with a name in it for the daemon's socket.
// Nothing exists at that path until a test binds it.
class GuestWatchClientTest : public ::testing::Test {
 protected:
  // A socket at `path` that listens, and that nobody serves unless the test does.
  int listening() const {
    // The caller closes the descriptor, and has to unlink the path before calling this again, as
    // bind() fails on an existing file. The kernel completes connections up to the backlog without
    // accept(), so a client can connect and send while nobody serves it. The checks are EXPECT
    // ones because ASSERT cannot be used in a function that returns a value.
    sockaddr_un address;
    EXPECT_TRUE(Agent::unixAddressIs(address, path));
    int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
  }

  // Declared before `path`, which is initialized from it.
  Agent::CliTest::TempDir tmp;
  std::string const path = tmp.file("gw.sock");
};

TEST_F(GuestWatchClientTest, NoDaemonIsReportedWithStatusThree) {
  // The client's look at the file's owner fails as well here; it then goes on to connect, and the
  // message carries the error of that.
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
  // Closing leaves the socket's file behind. Connecting to it gives "Connection refused", where
  // the missing file above gave "No such file or directory".
  close(fd);
  auto const left = run({"--socket", path, "show", "guestwatch", "all"});
  EXPECT_EQ(left.status, kExitUnreachable);
  EXPECT_EQ(left.err, "guestwatch: cannot reach the GuestWatch daemon at " + path + " (Connection refused)\n");
}

TEST_F(GuestWatchClientTest, SocketOfAnotherUserIsNotTalkedTo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the socket to another user";
  int const fd = Agent::CliTest::socketFileIs(path, true);
  ASSERT_GE(fd, 0);
  // The client accepts sockets of root and of its own user. Under root both are user 0, so any
  // other number makes the socket a foreign one.
  ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
  // With a timeout of 0 a client that did connect would end with kExitTimeout instead of waiting
  // for an answer.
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
  // With nothing to read, a timeout of 0 makes the client's first poll() return at once, so the
  // test takes no time. Connecting and sending still succeed, because the socket listens.
  auto const r = run({"--socket", path, "--timeout", "0", "show", "guestwatch", "all"});
  close(fd);
  EXPECT_EQ(r.status, kExitTimeout);
  EXPECT_EQ(r.err, "guestwatch: no answer within 0 seconds from the GuestWatch daemon at " + path + "\n");
}

// A daemon with too many clients refuses at once and hangs up without reading the command: before it is all
// written (a command longer than the socket holds makes sure of that), or after it arrived unread, which
// makes the client's read after the refusal fail with a reset. Either way the refusal is shown.
TEST_F(GuestWatchClientTest, RefusalOfADaemonThatHangsUpWithoutReadingTheCommandIsShown) {
  // The two rounds take different paths through the client. The word of 4 MiB does not fit into
  // the socket, so sending fails when the connection closes; the word of 8 characters is sent in
  // full, and it is the reading that meets the reset.
  struct Case {
    std::size_t wordLength;
    bool closeOnceArrived;
  } const cases[] = {{4 * 1024 * 1024, false}, {8, true}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.wordLength);
    int const fd = listening();
    // `show` with one more word belongs to no known family, so the client's form check lets it
    // pass and it reaches the socket.
    std::string const word(c.wordLength, 'x');
    // Needs a thread of its own: accept() below waits for this client, and in the first round the
    // client is stuck sending until the connection is closed.
    auto client = std::async(std::launch::async, [&] { return run({"--socket", path, "show", word}); });
    int const connection = accept(fd, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    // Written before the connection is closed, so that the refusal is there for the client to read
    // afterwards.
    ASSERT_TRUE(Agent::sendAll(connection, "% Too many CLI connections, try again later\n"));
    pollfd arrived{connection, POLLIN, 0};
    if (c.closeOnceArrived) {
      // poll() shows that the command has arrived but leaves it unread. Closing with unread data
      // is what resets the connection; the client has the refusal by then and takes the reset as
      // the end of the answer.
      ASSERT_EQ(poll(&arrived, 1, 5000), 1);
    }
    close(connection);
    close(fd);
    // The next round binds the same path.
    unlink(path.c_str());
    auto const r = client.get();
    EXPECT_EQ(r.status, kExitErrorAnswer);
    // A refusal is shown as the daemon wrote it, without the client's name in front. The list of
    // commands is added for unknown commands only, so it is absent here.
    EXPECT_EQ(r.err, "% Too many CLI connections, try again later\n");
    EXPECT_EQ(r.out, "");
  }
}

// The client against the real server; the test's thread runs the loop while the client waits.
class GuestWatchClientServerTest : public GuestWatchClientTest {
 protected:
  // Server and state machine are given the same directory, through which the commands pass from
  // one to the other. All callbacks are registered before hasNotificationActiveIs() is set.
  void SetUp() override {
    server = std::make_unique<Agent::CommandServer>(path);
    server->commandDirIs("GuestWatch", dir);
    sm = Agent::AgentCommandRequestDirSm::AgentCommandRequestDirSmIs(nullptr, dir);
    // The callback reads allAnswer when it is called and not here, so a test can set another text
    // before each ask().
    sm->agentCommandCallbackIs(Orb::Ptr<Agent::AgentCommandCallback>(new Agent::CliTest::RecordingCallback(
        "GuestWatch", "ShowGuestWatchAllCallback",
        [this](Orb::U32 socket, std::string const&) { Agent::writeAll(socket, allAnswer); })));
    // These write nothing, so the client gets an empty answer, which it reports with nothingFor().
    for (auto const& c : silent) sm->agentCommandCallbackIs(c);
    sm->hasNotificationActiveIs(true);
  }

  // Runs the client against the server and returns when it has finished. The server answers only
  // while this thread runs the loop, in steps of at most 0.05 seconds between looks at the client.
  // Should no answer come, the client's own timeout of 10 seconds ends the wait.
  Outcome ask(std::vector<std::string> words, bool terminal = false) {
    // Put in front because options are read only before the first word; a test's own "--json" may
    // still follow.
    words.insert(words.begin(), {"--socket", path});
    auto client = std::async(std::launch::async, [words, terminal] { return run(words, terminal); });
    while (client.wait_for(std::chrono::seconds(0)) != std::future_status::ready) Orb::activityManager()->runOnce(0.05);
    return client.get();
  }

  // What the show-all callback writes.
  std::string allAnswer = "{\"switches\": {}}";
  // Declared before `server` and `sm`, so it is destroyed after them.
  Orb::TestLoop testLoop;
  Orb::Ptr<Orb::Dir> dir{new Orb::Dir("commandRequest")};
  std::unique_ptr<Agent::CommandServer> server;
  Agent::AgentCommandRequestDirSm::Ptr sm;
  // Answer nothing.
  std::vector<Agent::CliTest::RecordingCallback::Ptr> silent{
      new Agent::CliTest::RecordingCallback("GuestWatch", "ShowGuestWatchVmCallback"),
      new Agent::CliTest::RecordingCallback("GuestWatch", "ShowGuestWatchDebugCallback"),
      new Agent::CliTest::RecordingCallback("GuestWatch", "ShowGuestWatchInterfaceCallback"),
      new Agent::CliTest::RecordingCallback("GuestWatch", "VShieldCallback")};
};

TEST_F(GuestWatchClientServerTest, AnswerIsPrintedAndRefusalsGoToStandardError) {
  // No dump handler is set yet, so the client's own look-up of the sessions yields nothing and
  // standard error stays empty. The answer has no line end; the client adds it.
  auto const shown = ask({"show", "guestwatch", "all"});
  EXPECT_EQ(shown.status, kExitOk);
  EXPECT_EQ(shown.out, "{\"switches\": {}}\n");
  EXPECT_EQ(shown.err, "");

  // The client does not know this command's family and sends it. The refusal comes from the
  // daemon, and since it starts with "% Unknown command" the client lists the commands after it.
  auto const refused = ask({"show", "guestwatch", "nonsense"});
  EXPECT_EQ(refused.status, kExitErrorAnswer);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "% Unknown command: show guestwatch nonsense\n" + commandList());

  // Here the answer ends its line itself and must not get a second line end.
  server->dumpHandlerIs([](std::string p) { return "{\"path\": \"" + p + "\"}\n"; });
  auto const dumped = ask({"dump", "/agent/status"});
  EXPECT_EQ(dumped.status, kExitOk);
  EXPECT_EQ(dumped.out, "{\"path\": \"/agent/status\"}\n");
}

TEST_F(GuestWatchClientServerTest, ALastLineStartingWithPercentIsARefusalAfterHeadingsToo) {
  // Only the last line decides, and only "% " with the blank makes it a refusal. In "VM
  // Name\nvNic\n% Usage: x" that line starts at character 13: the 13 before it go to `out`, the
  // rest to `err` with the missing line end added. With "more" as the last line, or with "%s" in
  // front, the whole text is an answer. A lone newline counts as an answer too, since the text is
  // not empty.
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
    // The show-all callback is used for every text because it can be made to write anything; a
    // text that is no JSON document is printed as it came.
    allAnswer = c.answer;
    auto const r = ask({"show", "guestwatch", "all"});
    EXPECT_EQ(r.status, c.status) << c.answer;
    EXPECT_EQ(r.out, c.out) << c.answer;
    EXPECT_EQ(r.err, c.err) << c.answer;
  }
}

TEST_F(GuestWatchClientServerTest, WordsReachTheCallbackUnchangedAndNoAnswerIsReported) {
  // The label with its extra word makes twelve words in all, of which nothingFor() takes words 6
  // to 9. The "%s" and the slash show that no step on the way reads the text as a format or a
  // path.
  auto const r = ask(
      {"show", "guestwatch", "vm", "\"vm-12\"", "Ethernet1", "True", "Network adapter 1", "a/b%s", "vnic", "counters"});
  // The first of the silent callbacks is the one for `show guestwatch vm`. This has to be an
  // ASSERT, as the next check reads the first call.
  ASSERT_EQ(silent[0]->calls.size(), 1U);
  EXPECT_EQ(silent[0]->calls[0].second,
            "show guestwatch vm \"vm-12\" Ethernet1 True Network adapter 1 a/b%s vnic counters");
  EXPECT_EQ(r.status, kExitErrorAnswer);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "guestwatch: no counters for vNIC \"Network adapter 1 a/b%s\" of VM \"vm-12\" behind Ethernet1: the VM, its "
      "vNIC or its distributed port is not known there, or vCenter is not connected\n");
  // The help's example needs two layers of quotes: the shell removes the single ones, and the
  // double ones have to reach the daemon, as the form check demands them.
  EXPECT_NE(
      run({"--help"})
          .out.find("guestwatch show guestwatch vm '\"vm-12\"' Ethernet1 True 'Network adapter 1' vnic counters\n"),
      std::string::npos);
}

// Where the agent has nothing for a well-formed command, the client says what was asked.
TEST_F(GuestWatchClientServerTest, NothingIsToldAsWhatWasAskedFor) {
  // The words have to pass the client's form check, or the agent would not be asked at all. `err`
  // is the message without the program's name in front and the line end behind it.
  struct Case {
    std::vector<std::string> words;
    char const* err;
  } const cases[] = {
      {{"show", "guestwatch", "debug", "vm", "vm-99"},
       "no VM with reference vm-99 (references look like vm-12; `show guestwatch debug all` lists them under \"vm\")"},
      {{"show", "guestwatch", "debug", "esx", "esx-01.lab"},
       "no ESX host with reference esx-01.lab (references look like host-12; `show guestwatch debug all` lists them "
       "under \"esxHost\")"},
      {{"show", "guestwatch", "interface", "Ethernet9", "None", "vnic", "counters"},
       "no vNIC counters for Ethernet9: no VM on a distributed port behind it, or vCenter is not connected (`show "
       "guestwatch all` lists the interfaces and their VMs)"},
      {{"show", "guestwatch", "vxlan", "segment", "pool", "tz-%s"},
       "no transport zone named tz-%s in the vShield configuration"},
      {{"show", "guestwatch", "vxlan", "vm"}, "no VXLAN segment with VMs"},
  };
  for (auto const& c : cases) {
    // A silent callback takes the command and writes nothing; the connection then closes on an
    // empty answer, which counts as an error although the exchange itself went well.
    auto const r = ask(c.words);
    EXPECT_EQ(r.status, kExitErrorAnswer) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("guestwatch: ") + c.err + "\n");
  }
}

// The show-all document rendered with what the daemon's state database says of this switch, and a session
// that is not connected told on standard error; --json passes the document as it is, indented only on a terminal.
TEST_F(GuestWatchClientServerTest, ShowAllIsRenderedWithTheSwitchsPortChannelsAndTheSessionState) {
  // The document names Ethernet6 before Ethernet1 and says nothing of a port-channel. The table
  // below has them the other way round, with Ethernet6 under Port-Channel10, so both the order and
  // the grouping are the client's work.
  allAnswer = R"({"_renderMode": "summary", "switches": {"leaf1.lab": {"intfs": {"Ethernet6": {"hostName": "esx-03", )"
              R"("switchName": "dvs", "uplinkName": "uplink2", "vms": {}}, "Ethernet1": {"hostName": "esx-01", )"
              R"("switchName": "vSwitch0", "uplinkName": "vmnic0", "vms": {}}}}}})";
  // The paths the client looks up on its own, in the order of asking.
  std::vector<std::string> asked;
  server->dumpHandlerIs([&](std::string p) -> std::string {
    asked.push_back(p);
    // The client makes two names of this, "leaf1" and "leaf1.lab"; the second is the switch's name
    // in the document.
    if (p == "cell/0/sys/net/status") return R"({"domainName": "lab", "hostname": "leaf1"})";
    // Only the keys of "member" matter to the client, so the member's own object can be empty.
    if (p == "interface/status/eth/lag") return R"({"intfStatus": {"Port-Channel10": {"member": {"Ethernet6": {}}}}})";
    // State 0 is neither 1, "not logged in", nor 2, for which nothing is said, so the note reads
    // "not connected". A time of 0 is no date to show and becomes "the daemon's start".
    if (p == "guestwatch/status/session/*/vCenterSessionStatus")
      return R"({"1": {"lastStateChangeTime": 0, "sessionState": 0}})";
    return "% nothing at \"" + p + "\"\n";
  });
  auto const shown = ask({"show", "guestwatch", "all"});
  EXPECT_EQ(shown.status, kExitOk);
  EXPECT_EQ(shown.out,
            "Switch leaf1.lab\n"
            "Interface       Host    Uplink   vSwitch   VM        vNIC  MAC  Port group  VLAN  Power  Flags\n"
            "Ethernet1       esx-01  vmnic0   vSwitch0  (no VMs)\n"
            "Port-Channel10\n"
            "  Ethernet6     esx-03  uplink2  dvs       (no VMs)\n");
  // The note does not change the status, and it stays out of the table because it goes to standard
  // error.
  EXPECT_EQ(shown.err,
            "guestwatch: the vCenter session of slice 1 is not connected since the daemon's start: the answer shows "
            "what the inventory held then; see the daemon's log\n");

  // Forgets the look-ups of the rendered table. With --json the client needs neither the switch's
  // names nor its port-channels, so the sessions' state is the one path left.
  asked.clear();
  auto const json = ask({"--json", "show", "guestwatch", "all"});
  EXPECT_EQ(json.out, allAnswer + "\n");
  EXPECT_EQ(asked, std::vector<std::string>{"guestwatch/status/session/*/vCenterSessionStatus"});
  // The same command with a terminal as its output: now the document is indented by two blanks a
  // level.
  auto const pretty = ask({"--json", "show", "guestwatch", "all"}, true);
  EXPECT_TRUE(pretty.out.starts_with("{\n  \"_renderMode\": \"summary\",\n  \"switches\": {\n    \"leaf1.lab\""))
      << pretty.out;

  // State 2 is the only one without a note. The handler can ignore the path, as --json leads to
  // just one look-up.
  server->dumpHandlerIs([](std::string) { return R"({"1": {"sessionState": 2}})"; });
  EXPECT_EQ(ask({"--json", "show", "guestwatch", "all"}).err, "");
}

}  // namespace
}  // namespace Client
