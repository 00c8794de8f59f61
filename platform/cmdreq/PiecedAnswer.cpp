/*
 * Builds and sends a long answer in turns: a turn appends one piece, writes it and posts the next
 * turn, or sets an alarm when the client has too much waiting. No owner keeps the object; the
 * posted closures and the alarm's action hold it until the last turn.
 */
#include "platform/cmdreq/PiecedAnswer.h"

#include <memory>

#include "platform/cmdreq/Sockets.h"
#include "platform/orb/ActivityManager.h"
#include "platform/orb/Alarm.h"

namespace Agent {

namespace {

class PiecedAnswer : public std::enable_shared_from_this<PiecedAnswer> {
 public:
  PiecedAnswer(Orb::U32 fd, std::function<bool(std::string&)> next) : fd_(fd), next_(std::move(next)) {}

  void step() {
    // Outlives end(), which drops the alarm and the reference its action holds.
    auto const self = shared_from_this();
    if (!socketOpen(fd_)) return end();
    if (socketQueued(fd_) >= kPieceBacklog) {
      if (!alarm_) alarm_ = new Orb::Alarm([self] { self->step(); });
      alarm_->timeMinIs(Orb::now() + Orb::clockSeconds(kPieceRetrySeconds));
      return;
    }
    std::string piece;
    bool const more = next_(piece);
    if (!writeAll(fd_, piece) || !more) return end();
    Orb::activityManager()->post([self] { self->step(); });
  }

 private:
  void end() {
    closeSocket(fd_);
    // The alarm's action holds this answer.
    alarm_ = nullptr;
  }

  Orb::U32 fd_;
  std::function<bool(std::string&)> next_;
  Orb::Alarm::Ptr alarm_;
};

}  // namespace

void answerInPieces(Orb::U32 fd, std::function<bool(std::string& out)> next) {
  holdSocket(fd);
  std::make_shared<PiecedAnswer>(fd, std::move(next))->step();
}

}  // namespace Agent
