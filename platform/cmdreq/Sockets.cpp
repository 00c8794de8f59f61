/*
 * Keeps the client connections with their unsent text and sends that text from the loop. A write
 * goes straight out when nothing waits; what is left is queued under a write watch and a deadline,
 * and handleWritable empties the queue as the client reads. A connection ends in finish, once its
 * owner has asked for the close and the queue is empty, be it sent or dropped by fail. There are
 * no locks, so calls must come from the loop's thread.
 */
#include "platform/cmdreq/Sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cmdreq/UnixSocket.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Alarm.h"
#include "platform/orb/FreeMemory.h"
#include "platform/orb/Trace.h"

GW_TRACE_FILE("Sockets");

namespace Agent {

namespace {

// Queued text is kept in pieces of this size, so what the client has taken is freed as it goes.
constexpr std::size_t kPiece = 64 * 1024;

class SocketRegistry {
 public:
  void openIs(int fd) {
    // A second registration returns here, so the held flag and the queue of the first stay as they
    // are.
    if (!connections_.try_emplace(fd).second) return;
    int const flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  bool hold(int fd) {
    Connection* const c = find(fd);
    if (c) c->held = true;
    return c != nullptr;
  }
  bool open(int fd) const { return connections_.contains(fd); }
  bool held(int fd) const {
    auto it = connections_.find(fd);
    return it != connections_.end() && it->second.held;
  }
  std::size_t count() const { return connections_.size(); }
  std::size_t queuedTotal() const { return queuedTotal_; }
  std::size_t queued(int fd) const {
    auto it = connections_.find(fd);
    return it == connections_.end() ? 0 : it->second.queued;
  }

  bool write(int fd, std::string_view text);
  // Closes `fd` (once its queue is out) when registered and, with `unlessHeld`, not held.
  void close(int fd, bool unlessHeld);

 private:
  struct Connection {
    bool held = false;
    // Its owner is done with it: closed once the queue is out.
    bool closing = false;
    // The client has gone or the answer was given up: nothing more is sent.
    bool failed = false;
    // Set when a queue starts, moved on when the client takes something, and back to kNever when
    // the queue has been sent.
    double deadline = Orb::Clock::kNever;
    std::deque<std::string> queue;
    // Of the front piece.
    std::size_t frontSent = 0;
    // Bytes of the queue not sent yet, so without the frontSent bytes that the front piece still
    // stores.
    std::size_t queued = 0;
    // Counts the text of accepted writes whether sent or queued; finish compares it with
    // kLargeAnswerBytes.
    std::size_t written = 0;
  };

  Connection* find(int fd) {
    auto it = connections_.find(fd);
    return it == connections_.end() ? nullptr : &it->second;
  }
  void enqueue(Connection& c, std::string_view text);
  void dequeued(Connection& c, std::size_t bytes);
  void waitForClient(int fd, Connection& c);
  void handleWritable(int fd);
  void fail(int fd, Connection& c, char const* why);
  void finish(int fd);
  void handleDeadline();
  void deadlineAlarmIs();

  std::unordered_map<int, Connection> connections_;
  // The sum of queued over all connections: enqueue and dequeued change both together.
  std::size_t queuedTotal_ = 0;
  Orb::Alarm::Ptr deadlineAlarm_;
};

SocketRegistry& registry() {
  // Never deleted, so no static destructor takes the registry away at exit from callbacks that
  // captured it.
  static SocketRegistry* const instance = new SocketRegistry;
  return *instance;
}

bool SocketRegistry::write(int fd, std::string_view text) {
  Connection* const c = find(fd);
  if (!c || c->closing || c->failed) return false;
  c->written += text.size();
  bool const waiting = !c->queue.empty();
  // Text already waiting must go first: sending now would let the new text overtake it.
  if (!waiting) {
    SendOutcome const outcome = sendSome(fd, text);
    if (outcome == SendOutcome::sent) return true;
    if (outcome == SendOutcome::failed) {
      fail(fd, *c, std::strerror(errno));
      return false;
    }
  }
  // sendSome has cut what it sent from the front of text: of 100 bytes with 60 taken, 40 are
  // copied here.
  enqueue(*c, text);
  // Only the write that starts a queue sets the watch and the deadline. A later one must not give
  // a client that does not read more time.
  if (!waiting) waitForClient(fd, *c);
  return true;
}

void SocketRegistry::close(int fd, bool unlessHeld) {
  Connection* const c = find(fd);
  if (!c || (unlessHeld && c->held)) return;
  c->closing = true;
  if (c->queue.empty()) finish(fd);
}

// Fills the last piece before starting another: with 60 KiB in it, 100 KiB more go in as 4, 64 and
// 32 KiB. Empty text adds no piece, so a queue that is not empty has bytes to send.
void SocketRegistry::enqueue(Connection& c, std::string_view text) {
  c.queued += text.size();
  queuedTotal_ += text.size();
  while (!text.empty()) {
    if (c.queue.empty() || c.queue.back().size() >= kPiece) c.queue.emplace_back();
    std::string& back = c.queue.back();
    std::size_t const take = std::min(text.size(), kPiece - back.size());
    back.append(text.substr(0, take));
    text.remove_prefix(take);
  }
}

void SocketRegistry::waitForClient(int fd, Connection& c) {
  if (c.deadline == Orb::Clock::kNever) c.deadline = Orb::now() + Orb::clockSeconds(kAnswerSeconds);
  Orb::activityManager()->fdWriteWatchIs(fd, [this, fd] { handleWritable(fd); });
  deadlineAlarmIs();
}

// Runs from the write watch and also from handleDeadline, so it must cope with a descriptor that
// is not ready. It may erase the connection, through fail or finish, so callers have to look it up
// again.
void SocketRegistry::handleWritable(int fd) {
  Connection* const c = find(fd);
  if (!c) {
    Orb::activityManager()->fdWatchDel(fd);
    return;
  }
  std::size_t const queuedBefore = c->queued;
  SendOutcome outcome = SendOutcome::sent;
  while (!c->queue.empty()) {
    std::string_view rest = std::string_view(c->queue.front()).substr(c->frontSent);
    std::size_t const before = rest.size();
    outcome = sendSome(fd, rest);
    c->frontSent += before - rest.size();
    dequeued(*c, before - rest.size());
    // The front piece is only partly sent; frontSent marks where the next call goes on.
    if (outcome != SendOutcome::sent) break;
    c->queue.pop_front();
    c->frontSent = 0;
  }
  if (outcome == SendOutcome::failed) return fail(fd, *c, std::strerror(errno));
  // A client that reads, however slowly, has its time again for the rest.
  c->deadline = c->queue.empty()           ? Orb::Clock::kNever
                : c->queued < queuedBefore ? Orb::now() + Orb::clockSeconds(kAnswerSeconds)
                                           : c->deadline;
  deadlineAlarmIs();
  if (!c->queue.empty()) return;
  Orb::activityManager()->fdWatchDel(fd);
  if (c->closing) finish(fd);
}

void SocketRegistry::fail(int fd, Connection& c, char const* why) {
  // Traced first, as the count of queued bytes is zeroed below.
  GW_TRACE(5, "socket " << fd << " given up with " << c.queued << " bytes queued: " << why);
  c.failed = true;
  c.queue.clear();
  c.frontSent = 0;
  // The count is passed by value, so both totals drop by the full amount although c.queued itself
  // becomes 0.
  dequeued(c, c.queued);
  Orb::activityManager()->fdWatchDel(fd);
  // The client sees the end now, also while the owner still holds the descriptor.
  shutdown(fd, SHUT_RDWR);
  deadlineAlarmIs();
  if (c.closing) finish(fd);
}

void SocketRegistry::dequeued(Connection& c, std::size_t bytes) {
  c.queued -= bytes;
  queuedTotal_ -= bytes;
}

// Expects a registered descriptor, and leaves references to its Connection dangling: callers
// return right after it. The size is read before the erase for the same reason. The qualified
// ::close is the system call, not the member of that name.
void SocketRegistry::finish(int fd) {
  auto const it = connections_.find(fd);
  bool const large = it->second.written >= kLargeAnswerBytes;
  connections_.erase(it);
  ::close(fd);
  if (large) Orb::freeMemoryGiveBack();
}

void SocketRegistry::handleDeadline() {
  double const now = Orb::now();
  // Collected first, because handleWritable and fail can erase entries, which would break a loop
  // over the map.
  std::vector<int> late;
  for (auto const& [fd, c] : connections_)
    if (!c.queue.empty() && c.deadline <= now) late.push_back(fd);
  for (int const fd : late) {
    // A loop that was busy has not seen what the client took meanwhile: that counts as reading.
    handleWritable(fd);
    Connection* const c = find(fd);
    if (c && !c->queue.empty() && c->deadline <= now) fail(fd, *c, "the client does not read");
  }
  deadlineAlarmIs();
}

// One alarm serves all connections and is set to the earliest deadline: with queues due at 1030
// and 1012 it goes off at 1012. With nothing queued, next stays kNever. To be called after each
// change to a queue's deadline.
void SocketRegistry::deadlineAlarmIs() {
  double next = Orb::Clock::kNever;
  for (auto const& [fd, c] : connections_)
    if (!c.queue.empty()) next = std::min(next, c.deadline);
  if (!deadlineAlarm_) deadlineAlarm_ = new Orb::Alarm([this] { handleDeadline(); });
  deadlineAlarm_->timeMinIs(next);
}

int descriptor(Orb::U32 fd) { return static_cast<int>(fd); }

}  // namespace

void socketOpenIs(Orb::U32 fd) { registry().openIs(descriptor(fd)); }
bool holdSocket(Orb::U32 fd) { return registry().hold(descriptor(fd)); }
bool socketOpen(Orb::U32 fd) { return registry().open(descriptor(fd)); }
bool socketHeld(Orb::U32 fd) { return registry().held(descriptor(fd)); }
void releaseSocket(Orb::U32 fd) { registry().close(descriptor(fd), true); }
std::size_t socketsOpen() { return registry().count(); }
bool writeAll(Orb::U32 fd, std::string_view text) { return registry().write(descriptor(fd), text); }
std::size_t socketQueued(Orb::U32 fd) { return registry().queued(descriptor(fd)); }
std::size_t socketsQueued() { return registry().queuedTotal(); }

void closeSocket(Orb::U32 fd) { registry().close(descriptor(fd), false); }

}  // namespace Agent
