// scripts/guestwatchd-launcher with a stand-in daemon: crashes are restarted after a growing pause, a stop
// or an unreadable configuration is not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>

#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

struct LauncherScriptTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("launcher-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the launcher on a daemon that ends its first `crashes` runs by SIGSEGV, then exits with `status`
  // and with 0 after that; gives the launcher's exit status and how often the daemon ran.
  std::pair<int, int> launch(int crashes, int status) const {
    fs::path const daemon = dir / "daemon.sh";
    std::ofstream(daemon) << "#!/bin/sh\n"
                          << "n=$(cat " << dir / "runs"
                          << " 2>/dev/null || echo 0); n=$((n + 1))\n"
                          << "echo $n >" << dir / "runs"
                          << "\n"
                          << "[ $n -le " << crashes << " ] && kill -SEGV $$\n"
                          << "[ $n -eq " << crashes + 1 << " ] && exit " << status << "\n"
                          << "exit 0\n";
    fs::permissions(daemon, fs::perms::owner_all);
    std::string const command =
        std::string(GW_SOURCE_DIR) + "/scripts/guestwatchd-launcher " + daemon.string() + " 2>/dev/null";
    int const result = std::system(command.c_str());
    return {WEXITSTATUS(result), std::stoi(readFile(dir / "runs"))};
  }
};

TEST_F(LauncherScriptTest, CrashesAreRestartedAfterAPauseThatGrows) {
  auto const start = std::chrono::steady_clock::now();
  EXPECT_EQ(launch(2, 0), (std::pair{0, 3}));
  // 1 s after the first crash, 2 s after the second.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
}

TEST_F(LauncherScriptTest, AStoppedDaemonOrAnUnreadableConfigurationIsNotRestarted) {
  EXPECT_EQ(launch(0, 2), (std::pair{2, 1}));
  fs::remove(dir / "runs");
  // Another daemon serves the socket or holds the state file.
  EXPECT_EQ(launch(0, 3), (std::pair{3, 1}));
  fs::remove(dir / "runs");
  EXPECT_EQ(launch(0, 0), (std::pair{0, 1}));
}

}  // namespace
}  // namespace EndToEnd
