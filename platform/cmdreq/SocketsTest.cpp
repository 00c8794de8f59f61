#include "platform/cmdreq/Sockets.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "platform/cmdreq/CliTestSupport.h"

namespace Agent {
namespace {

using CliTest::SocketPair;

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

class WriteAllTest : public ::testing::TestWithParam<bool> {};

TEST_P(WriteAllTest, WholeTextArrivesAcrossShortWrites) {
  SocketPair s;
  if (GetParam()) fcntl(static_cast<int>(s.local), F_SETFL, O_NONBLOCK);
  std::string const text = bigText();
  std::string received;
  std::thread reader([&] { received = drain(s.peer); });
  EXPECT_TRUE(writeAll(s.local, text));
  closeSocket(s.local);
  reader.join();
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text);
}

INSTANTIATE_TEST_SUITE_P(BlockingAndNonBlocking, WriteAllTest, ::testing::Bool());

TEST(SocketsTest, WriteToDepartedClientFailsWithoutSigpipe) {
  // The default disposition would end this test process.
  std::signal(SIGPIPE, SIG_DFL);
  SocketPair s;
  s.peerClose();
  EXPECT_FALSE(writeAll(s.local, bigText()));
  EXPECT_FALSE(writeAll(s.local, "again"));
}

TEST(SocketsTest, RegistryDecidesWhatIsClosed) {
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

TEST(SocketsTest, DescriptorsNotRegisteredAreLeftAlone) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto const fd = static_cast<Orb::U32>(fds[0]);
  EXPECT_FALSE(holdSocket(fd));
  releaseSocket(fd);
  closeSocket(fd);
  EXPECT_TRUE(CliTest::descriptorValid(fds[0]));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace Agent
