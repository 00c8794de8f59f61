// guestwatchd's CLI against clients that ask for the largest answers and never read them: the slice serves a
// bounded number of them at once and refuses the others with one line, its resident memory stays within what
// may wait for clients, it gives that memory back once they have gone, and a client that reads is then
// served in full.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/Fd.h"
#include "tests/e2e/DaemonProcess.h"

namespace EndToEnd {
namespace {

// About 18 MB of `debug all`, 22 MB of the inventory's dump.
constexpr int kBulkVms = 20000;
constexpr int kClients = 40;
// What clients that do not read may make the slice hold beyond its size before them: the bytes that may
// wait for clients in all (64 MiB), the answer being built when that is reached, the pieces of the answers
// under way and the allocator's slack. Each client's whole answer would be 40 answers, 700 MB and more.
constexpr long kHeldKiB = 256 * 1024;
// What may stay once one large answer is done, and once the clients have gone (the allocator's slack).
constexpr long kLeftAfterOneKiB = 16 * 1024;
constexpr long kLeftAfterClientsKiB = 64 * 1024;
// The sanitizers' allocator keeps freed memory its own way (glibc's gives it back when told to): with it the
// test checks what is held, not what is given back.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGivenBackMeasured = false;
#else
constexpr bool kGivenBackMeasured = true;
#endif
// Real seconds.
constexpr int kAnswerSeconds = 120;
constexpr char const* kSliceBusy = "% Slice 1 cannot take commands now\n";

// The client's patience for the first bytes of answers queued behind each other.
bool readable(int fd, std::chrono::steady_clock::time_point until) {
  pollfd p{fd, POLLIN, 0};
  auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return ::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) == 1;
}

// All a connection receives until its end (`whole`), or until `until`.
std::string received(int fd, std::chrono::steady_clock::time_point until, bool& whole) {
  std::string text;
  char buffer[4096];
  ssize_t n = 1;
  while (readable(fd, until) && (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  whole = n == 0;
  return text;
}

TEST(CliAnswerBudgetFaultsTest, ClientsThatNeverReadLargeAnswersAreBoundedAndLeaveNothingBehind) {
  DaemonProcess daemon("budget");
  ASSERT_TRUE(daemon.startWithBulkVms(kBulkVms)) << daemon.log();
  std::string const last = "\"bulk-" + std::to_string(kBulkVms - 1) + "\"";
  pid_t const slice = daemon.slicePid();

  // Each case: the command and how the slice refuses clients beyond what it serves. `debug all` is written in
  // pieces as its client reads, so the connections run out first; the dump is written whole, so the bytes
  // waiting do.
  struct Case {
    std::string command;
    std::string refusal;
  } const cases[] = {
      {"show guestwatch debug all", "% Too many CLI connections, try again later\n"},
      {"dump agents/1", "% Too many CLI answers waiting for their clients, try again later\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.command);
    long const before = statusKiB(slice, "VmRSS");
    DaemonProcess::Reply const reference = daemon.reply(words(c.command), kAnswerSeconds);
    ASSERT_GT(reference.out.size(), 16u << 20) << reference.err;
    ASSERT_TRUE(parse(reference.out)) << reference.out.substr(0, 200) << reference.err;
    // Nothing is kept after a large answer.
    if (kGivenBackMeasured) {
      EXPECT_TRUE(daemon.waitFor([&] { return statusKiB(slice, "VmRSS") <= before + kLeftAfterOneKiB; }, 50.0))
          << statusKiB(slice, "VmRSS") - before << " KiB more after one answer";
    }
    long const settled = statusKiB(slice, "VmRSS");

    std::ofstream(std::to_string(slice).insert(0, "/proc/") + "/clear_refs") << "5";  // VmHWM from now
    std::vector<Orb::Fd> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back(Agent::connectUnix(daemon.socketPath()));
      ASSERT_TRUE(Agent::sendAll(clients.back().get(), c.command + "\n"));
    }
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
    int refused = 0;
    for (Orb::Fd const& client : clients) {
      ASSERT_TRUE(readable(client.get(), until)) << "no answer begun in time";
      char lead[2];
      if (::recv(client.get(), lead, sizeof(lead), MSG_PEEK) != 2 || std::string(lead, 2) != "% ") continue;
      bool whole = false;
      std::string const line = received(client.get(), until, whole);
      EXPECT_TRUE(whole) << "the refusal is all";
      // The supervisor's own refusal, while the slice's channel is full, is no fault either.
      if (line == kSliceBusy) continue;
      EXPECT_EQ(line, c.refusal);
      ++refused;
    }
    // What the slice builds for the clients it serves, up to what they do not take.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long const held = statusKiB(slice, "VmHWM") - settled;
    EXPECT_LE(held, kHeldKiB) << refused << " of " << kClients << " refused";
    EXPECT_GT(refused, 0);
    clients.clear();

    if (kGivenBackMeasured) {
      EXPECT_TRUE(daemon.waitFor([&] { return statusKiB(slice, "VmRSS") <= settled + kLeftAfterClientsKiB; }, 100.0))
          << statusKiB(slice, "VmRSS") - settled << " KiB more after the clients left, " << held << " KiB at most";
    }
    // A client that reads is served again, in full, as soon as the slice has seen them go.
    std::string again;
    EXPECT_TRUE(daemon.waitFor(
        [&] {
          again = daemon.reply(words(c.command), kAnswerSeconds).out;
          return parse(again) && again.find(last) != std::string::npos;
        },
        50.0))
        << again.substr(0, 200);
  }
  EXPECT_EQ(daemon.slicePid(), slice) << daemon.log();
}

}  // namespace
}  // namespace EndToEnd
