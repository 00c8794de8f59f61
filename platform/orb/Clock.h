#pragma once

#include <cstddef>
#include <limits>

#include "platform/orb/Entity.h"
#include "platform/orb/Reactor.h"

namespace Orb {

class TimerQueue;

// The activity loop's time: absolute seconds as a double. Real time reads CLOCK_REALTIME; in virtual
// time it is the loop's virtual now. Every clock reads the same time base.
class Clock : public Entity {
 public:
  using Ptr = Orb::Ptr<Clock>;
  using PtrConst = Orb::Ptr<Clock const>;
  static constexpr U8 kOrbLevel = Entity::kOrbLevel + 1;
  enum : AttributeId {
    kNowAttr = Entity::kOrbAttributeEnd + 0,
    kOrbAttributeEnd = Entity::kOrbAttributeEnd + 1,
  };
  static constexpr double kNever = std::numeric_limits<double>::infinity();

  explicit Clock(Name name) : Entity(std::move(name)) {}

  double now() const;

  char const* orbTypeName() const override { return "Orb::Clock"; }
  std::string attributeString(AttributeId id) const override;

  // A timer: the wake-up time `timeMin`, kNever meaning never. A new reactor reads 0.0, which is due at
  // the loop's next pass. When the time is reached and the reactor is bound, registered, active and not
  // a zombie, its wake-up time becomes kNever and then onTime runs once. A reactor that cannot be told
  // when its time comes stays armed and fires at the first pass where it can be told again.
  class NotifieeConst : public NotifieeBase {
   public:
    explicit NotifieeConst(Orb::Ptr<Clock const> const& n = nullptr);
    ~NotifieeConst() override;

    Orb::Ptr<Clock const> notifier() const {
      return Orb::Ptr<Clock const>(static_cast<Clock const*>(notifierEntity().ptr()));
    }
    // The armed time is kept across a rebinding.
    virtual void notifierIs(Orb::Ptr<Clock const> const& n) { orbBind(n); }

    double timeMin() const { return timeMin_; }
    // A NaN counts as never.
    void timeMinIs(double const& t);

    virtual void onTime() {}

   private:
    friend class TimerQueue;
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    double timeMin_ = 0.0;
    U64 timerSeq_ = 0;
    std::size_t timerSlot_ = kNoSlot;
    bool timerParked_ = false;
  };
  using Notifiee = NotifieeConst;

  // A timer that runs the owner's handleTime(); a rebinding to another clock runs it at once.
  template <class Owner, AttributeId... Replay>
  class Forward : public Reactor<Owner, NotifieeConst> {
   public:
    static_assert(sizeof...(Replay) == 0, "a clock's timer replays its tick");
    using Reactor<Owner, NotifieeConst>::Reactor;
    void onTime() override {
      if constexpr (requires(Owner & o) { o.handleTime(); }) this->forward([](Owner& o) { o.handleTime(); });
    }

   protected:
    void orbReplay() override { onTime(); }
  };
};

// A timer that runs one handler of its owner, for an owner with several timers on one clock:
//   Orb::ReactorSlot<Orb::Timer<&Sm::handleHeartBeat>> heartbeat_;
// A rebinding to another clock runs the handler at once.
template <auto Handler>
class Timer;

template <class Owner, void (Owner::*Handler)()>
class Timer<Handler> : public Reactor<Owner, Clock::NotifieeConst> {
 public:
  using Reactor<Owner, Clock::NotifieeConst>::Reactor;
  void onTime() override {
    this->forward([](Owner& o) { (o.*Handler)(); });
  }

 protected:
  void orbReplay() override { onTime(); }
};

// The current time of the activity loop's clock.
double now();

// The clock's seconds against real ones: the same unless the clock runs faster (a test aid,
// ActivityManager::timeScaleIs). For the waits on a peer that keeps real time: a CLI client, a server.
double clockSeconds(double realSeconds);
double realSeconds(double clockSeconds);

}  // namespace Orb
