/*
 * Tests the connection registry over real socket pairs, with a text too large for the connection
 * to take at once, so that queueing, deadlines and closing come into play. Most cases move the
 * loop's clock by hand and step the loop themselves. Where the client has to read while the loop
 * sends, a second thread drains the peer; the registry itself is used from the test's thread only.
 */
#include "platform/cmdreq/Sockets.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/cmdreq/CliTestSupport.h"
#include "platform/orb/ActivityManager.h"

namespace Agent {
namespace {

using CliTest::SocketPair;

// Something over 3 MiB. The numbered lines make a lost, repeated or swapped piece show up in the
// comparison.
std::string bigText() {
  std::string text;
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "line " + std::to_string(i) + " 100% done\n";
  return text;
}

// Reads everything until the writer closes its end.
std::string drain(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

class SocketsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default disposition would end this test process.
    std::signal(SIGPIPE, SIG_DFL);
    loop->resetForTest(true, kStart);
  }
  void TearDown() override { loop->resetForTest(false); }

  static constexpr double kStart = 1000.0;
  Orb::ActivityManager* loop = Orb::activityManager();
};

// The parameter says whether the test itself sets the descriptor non-blocking before it writes.
class WriteAllTest : public SocketsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteAllTest, AnswersAreQueuedWithoutWaitingAndArriveWholeAndInOrderFromTheLoop) {
  SocketPair s;
  if (GetParam()) fcntl(static_cast<int>(s.local), F_SETFL, O_NONBLOCK);
  std::string const text = bigText();
  // Nobody reads yet: the writes return at once.
  std::string_view rest = text;
  // Ten bytes, then half the text, then the remainder. npos is cut to what is left by substr, and
  // by std::min for remove_prefix, which must not go past the end.
  for (std::size_t const piece : {std::size_t{10}, text.size() / 2, std::string_view::npos}) {
    EXPECT_TRUE(writeAll(s.local, rest.substr(0, piece)));
    rest.remove_prefix(std::min(piece, rest.size()));
  }
  // Closed once the last byte is out.
  closeSocket(s.local);
  // The close is only noted while bytes are queued, so the connection is still registered.
  EXPECT_TRUE(socketOpen(s.local));
  std::string received;
  // Started after the writes, so they could not have relied on a reader. It ends when the loop
  // sends the last byte and closes the local end, which makes recv return 0.
  std::thread reader([&] { received = drain(s.peer); });
  while (socketOpen(s.local)) loop->runOnce(1.0);
  reader.join();
  EXPECT_EQ(received.size(), text.size());
  // Compared as a bool, so a failure does not print megabytes of text.
  EXPECT_TRUE(received == text);
}

INSTANTIATE_TEST_SUITE_P(BlockingAndNonBlocking, WriteAllTest, ::testing::Bool());

TEST_F(SocketsTest, OnlyWhatTheClientHasNotTakenIsQueued) {
  SocketPair s;
  std::string const text = bigText();
  EXPECT_TRUE(writeAll(s.local, text));
  ASSERT_GT(socketQueued(s.local), 0u) << "the connection took a whole answer at once";
  std::string received;
  // The limit on passes ends the test if the queue stops shrinking.
  for (int passes = 0; socketQueued(s.local) > 0 && passes < 10000; ++passes) {
    received += s.peerRead();
    // Checked between the read and the next run of the loop, when nothing is under way in the
    // socket: a byte is either received or still queued.
    EXPECT_EQ(received.size() + socketQueued(s.local), text.size());
    loop->runUntilIdle();
  }
  // Fetches what the last run of the loop put into the connection after the last read.
  received += s.peerRead();
  EXPECT_TRUE(received == text);
  EXPECT_FALSE(s.localClosed());
}

TEST_F(SocketsTest, AnswerTheClientStopsTakingIsGivenUpAtTheDeadline) {
  struct Case {
    char const* what;
    bool held;
  } const cases[] = {
      {"closed by its owner while queued: closed at the deadline", false},
      {"held: the client sees the end, the owner's close closes it", true},
  };
  for (auto const& c : cases) {
    SocketPair s;
    if (c.held) {
      EXPECT_TRUE(holdSocket(s.local));
    }
    std::string const text = bigText();
    EXPECT_TRUE(writeAll(s.local, text));
    if (!c.held) releaseSocket(s.local);
    // Reading now and then moves the deadline: the client has its time again from its last read.
    for (int read = 0; read < 3; ++read) {
      loop->advanceBy(kAnswerSeconds - 1);
      s.peerRead();
      loop->runUntilIdle();
    }
    if (c.held) {
      // Joins the waiting queue and leaves the deadline alone, as the checks below at 116 and 118
      // show.
      EXPECT_TRUE(writeAll(s.local, "more")) << c.what;
    }
    loop->advanceBy(kAnswerSeconds - 1);
    EXPECT_TRUE(socketOpen(s.local)) << c.what;
    EXPECT_GT(socketQueued(s.local), 0u) << c.what;

    loop->advanceBy(2);
    // The peer sees the end in both cases: by the shutdown in fail when held, else by the close.
    // The two checks on the descriptor tell them apart.
    EXPECT_TRUE(s.localClosed()) << c.what;
    EXPECT_EQ(socketQueued(s.local), 0u) << c.what;
    EXPECT_EQ(socketOpen(s.local), c.held) << c.what;
    EXPECT_EQ(CliTest::descriptorValid(static_cast<int>(s.local)), c.held) << c.what;
    if (!c.held) continue;
    EXPECT_FALSE(writeAll(s.local, "late")) << c.what;
    // The queue was dropped at the deadline, so this closes at once.
    closeSocket(s.local);
    EXPECT_FALSE(socketOpen(s.local)) << c.what;
    EXPECT_FALSE(CliTest::descriptorValid(static_cast<int>(s.local))) << c.what;
  }
}

// The loop busy past the deadline (the client read meanwhile, its descriptor not yet reported writable):
// the client has read, the answer goes on.
TEST_F(SocketsTest, AClientThatReadWhileTheLoopWasBusyIsNotGivenUp) {
  SocketPair s;
  std::string const text = bigText();
  EXPECT_TRUE(writeAll(s.local, text));
  releaseSocket(s.local);
  std::string received;
  loop->post([&] {
    received += s.peerRead();
    // Puts the clock past the deadline within the same turn as the read, so the deadline can be
    // handled before the descriptor is seen writable. handleDeadline then has to try sending
    // before it gives up.
    loop->virtualTimeIs(true, Orb::now() + kAnswerSeconds + 1);
  });
  loop->runOnce(0.0);
  EXPECT_TRUE(socketOpen(s.local));
  std::thread reader([&] { received += drain(s.peer); });
  while (socketOpen(s.local)) loop->runOnce(1.0);
  reader.join();
  EXPECT_TRUE(received == text);
}

// The clock running faster (a test aid) leaves the client its time: it keeps real time, so does the
// answer's deadline.
TEST_F(SocketsTest, AnswerDeadlineIsRealTimeWhenTheClockRunsFaster) {
  loop->resetForTest(false);
  // Half a real second is 50 seconds on this clock, so a deadline of 30 plain clock seconds would
  // have dropped the answer.
  loop->timeScaleIs(100.0);
  SocketPair s;
  std::string const text = bigText();
  EXPECT_TRUE(writeAll(s.local, text));
  releaseSocket(s.local);
  // Half a second without reading: over one and a half times the deadline on the clock.
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < end) loop->runOnce(0.01);
  std::string received;
  std::thread reader([&] { received = drain(s.peer); });
  auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (socketOpen(s.local) && std::chrono::steady_clock::now() < limit) loop->runOnce(0.1);
  reader.join();
  EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes";
}

TEST_F(SocketsTest, WriteToDepartedClientFailsWithoutSigpipe) {
  SocketPair s;
  s.peerClose();
  EXPECT_FALSE(writeAll(s.local, bigText()));
  // Refused because the first failure marked the connection as given up; it is still registered,
  // as nobody has closed it.
  EXPECT_FALSE(writeAll(s.local, "again"));
  EXPECT_EQ(socketQueued(s.local), 0u);
}

TEST_F(SocketsTest, RegistryDecidesWhatIsClosed) {
  struct Case {
    char const* what;
    bool hold;
    bool callerCloses;  // closeSocket instead of the framework's release
    bool closed;
  } const cases[] = {
      {"release closes an open connection", false, false, true},
      {"release leaves a held connection", true, false, false},
      {"closeSocket closes a held connection", true, true, true},
      {"closeSocket closes an open connection", false, true, true},
  };
  for (auto const& c : cases) {
    // A new pair for each case, with nothing written: no queue delays the close, and the result
    // can be checked at once.
    SocketPair s;
    if (c.hold) {
      EXPECT_TRUE(holdSocket(s.local));
    }
    if (c.callerCloses)
      closeSocket(s.local);
    else
      releaseSocket(s.local);
    EXPECT_EQ(s.localClosed(), c.closed) << c.what;
    EXPECT_EQ(socketOpen(s.local), !c.closed) << c.what;
  }
}

TEST_F(SocketsTest, DescriptorsNotRegisteredAreLeftAlone) {
  int fds[2];
  // Made directly with socketpair and not registered, so the registry does not know these
  // descriptors.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto const fd = static_cast<Orb::U32>(fds[0]);
  EXPECT_FALSE(holdSocket(fd));
  EXPECT_FALSE(writeAll(fd, "not ours"));
  releaseSocket(fd);
  closeSocket(fd);
  EXPECT_TRUE(CliTest::descriptorValid(fds[0]));
  char c;
  // -1 means no data and no end of stream: neither was the text sent nor the other end closed,
  // which would give 0.
  EXPECT_EQ(recv(fds[1], &c, 1, MSG_DONTWAIT), -1);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace Agent
