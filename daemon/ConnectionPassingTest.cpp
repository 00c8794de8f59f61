// Messages between the supervisor and a slice's process: texts, empty ones too, with a descriptor; pings
// and their answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "daemon/ConnectionPassing.h"

namespace Host {
namespace {

TEST(ConnectionPassingTest, TextsArriveWholeWithTheirDescriptorAndTheEndIsSeen) {
  int ends[2], pipe[2];
  ASSERT_TRUE(channelPairIs(ends));
  ASSERT_EQ(::pipe(pipe), 0);
  bool closed = true;
  EXPECT_FALSE(channelReceive(ends[1], closed));
  EXPECT_FALSE(closed);

  // An empty command is a message like any other, not the end of the channel.
  ASSERT_TRUE(channelSend(ends[0], "", pipe[1]));
  ASSERT_TRUE(channelSend(ends[0], "slice words"));
  auto const withFd = channelReceive(ends[1], closed);
  ASSERT_TRUE(withFd);
  EXPECT_EQ(withFd->text, "");
  ASSERT_GE(withFd->fd, 0);
  ASSERT_EQ(write(withFd->fd, "x", 1), 1);
  char c = 0;
  EXPECT_EQ(read(pipe[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  auto const words = channelReceive(ends[1], closed);
  ASSERT_TRUE(words);
  EXPECT_EQ(words->kind, ChannelKind::text);
  EXPECT_EQ(words->text, "slice words");
  EXPECT_EQ(words->fd, -1);

  // A ping and its answer carry nothing else; an empty text is still a text.
  for (ChannelKind const kind : {ChannelKind::ping, ChannelKind::alive}) {
    ASSERT_TRUE(channelSend(ends[1], kind));
    auto const m = channelReceive(ends[0], closed);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, kind);
    EXPECT_EQ(m->text, "");
    EXPECT_EQ(m->fd, -1);
  }
  EXPECT_EQ(withFd->kind, ChannelKind::text);

  close(ends[0]);
  EXPECT_FALSE(channelReceive(ends[1], closed));
  EXPECT_TRUE(closed);
  for (int fd : {ends[1], pipe[0], pipe[1], withFd->fd}) close(fd);
}

}  // namespace
}  // namespace Host
