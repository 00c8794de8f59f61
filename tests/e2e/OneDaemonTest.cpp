// One guestwatchd per socket and per state file: a second one is refused with the status that neither the
// launcher nor the systemd unit retries, and the first one goes on serving. Both tools say what they are.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

// guestwatchd's exit status and what it wrote, for these arguments.
std::pair<int, std::string> runDaemon(std::string const& arguments) {
  // Standard error joins the same pipe, so the callers can look for a refusal without knowing
  // which stream carried it. The shell splits the arguments, so a path with a space would become
  // two.
  std::string const command = std::string(GW_DAEMON) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  // Reads to the end before pclose(), as a child that fills the pipe would otherwise block. The
  // end comes when the daemon exits, so this suits only runs that are expected to end by
  // themselves.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int const status = pclose(pipe);
  // Exit statuses run from 0 to 255, so -1 matches no expected status.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(OneDaemonTest, ASecondDaemonOnTheSameSocketOrStateFileIsRefusedAndTheFirstServesOn) {
  DaemonProcess daemon("one-daemon");
  daemon.start();
  // The first daemon must be up before the second one starts, or the two would race for the socket
  // and the state file.
  ASSERT_TRUE(daemon.waitFor([&] { return daemon.processes().find("\"running\"") != std::string::npos; }, 30.0))
      << daemon.log();
  std::string const config = "--config " + daemon.config().string();
  std::string const before = readFile(daemon.stateFile());

  // Only the socket is shared here; the state file is a different one, so the refusal can come
  // from the socket alone. The next run turns this round.
  auto const sameSocket =
      runDaemon(config + " --socket " + daemon.socketPath() + " --state " + (daemon.dir() / "other.json").string());
  EXPECT_EQ(sameSocket.first, 3) << sameSocket.second;
  EXPECT_NE(sameSocket.second.find("serves the CLI at " + daemon.socketPath()), std::string::npos) << sameSocket.second;

  auto const sameState = runDaemon(config + " --socket " + (daemon.dir() / "other.sock").string() + " --state " +
                                   daemon.stateFile().string());
  EXPECT_EQ(sameState.first, 3) << sameState.second;
  EXPECT_NE(sameState.second.find("another guestwatchd uses the state file " + daemon.stateFile().string()),
            std::string::npos)
      << sameState.second;
  // The refused daemon had a free socket path, yet must not leave a socket there. Nor may it touch
  // the first one's state file, which is compared with the text read before both attempts.
  EXPECT_FALSE(fs::exists(daemon.dir() / "other.sock"));
  EXPECT_EQ(readFile(daemon.stateFile()), before);
  EXPECT_NE(daemon.processes().find("\"running\""), std::string::npos);
}

TEST(OneDaemonTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  auto const help = runDaemon("--help");
  EXPECT_EQ(help.first, 0);
  for (char const* option :
       {"--config FILE", "--socket PATH", "/run/guestwatch/guestwatch.sock", "--state FILE", "GUESTWATCH_TRACE"})
    EXPECT_NE(help.second.find(option), std::string::npos) << option << "\n" << help.second;
  auto const version = runDaemon("--version");
  EXPECT_EQ(version.first, 0);
  EXPECT_TRUE(version.second.starts_with("guestwatchd ")) << version.second;
  EXPECT_EQ(runDaemon("--bogus").first, 2);
}

TEST(OneDaemonTest, AnUnknownTraceFacilityIsWarnedOf) {
  DaemonProcess daemon("trace-warning");
  daemon.traceIs("Guestwatch/0-6");
  daemon.start();
  EXPECT_TRUE(daemon.waitFor(
      [&] {
        return daemon.log().find("warning: GUESTWATCH_TRACE: unknown facility \"Guestwatch\"") != std::string::npos;
      },
      30.0))
      << daemon.log();
}

}  // namespace
}  // namespace EndToEnd
