#pragma once

#include <functional>

#include "platform/orb/Clock.h"

namespace Orb {

// A timer on the loop's clock that runs one function at its wake-up time. Made disarmed (unlike a bare
// clock reactor, which fires at the next pass); arm it with timeMinIs.
class Alarm : public Clock::NotifieeConst {
 public:
  using Ptr = Orb::Ptr<Alarm>;

  explicit Alarm(std::function<void()> action);

  void onTime() override { action_(); }

 private:
  std::function<void()> action_;
};

}  // namespace Orb
