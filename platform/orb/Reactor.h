#pragma once

#include <utility>

#include "platform/orb/Ptr.h"

namespace Orb {

// A state machine's reactor on one watched input: the generated NotifieeConst of that input plus a plain
// back pointer to the owner. Rebinding to another input replays the owner's whole-input handlers
// (`orbReplay`), then registers again; a zombie or an orphan forwards nothing.
template <class Owner, class NotifieeT>
class Reactor : public NotifieeT {
 public:
  using NotifierPtr = decltype(std::declval<NotifieeT const&>().notifier());

  Reactor(NotifierPtr const& n, Owner* owner) : NotifieeT(n), owner_(owner) {}

  Owner* owner() const { return owner_; }
  void ownerIs(Owner* o) { owner_ = o; }

  void notifierIs(NotifierPtr const& n) override {
    if (n == this->notifier()) return;
    NotifieeT::notifierIs(n);
    if (!n) return;
    orbReplay();
    this->isRegisteredNotifieeIs(true);
  }

 protected:
  // The owner's handlers to run after binding to another input, each through `forward`.
  virtual void orbReplay() {}

  // Calls an owner's handler unless this reactor is a zombie or has lost its owner.
  template <class F>
  void forward(F&& f) {
    if (owner_ && !this->orbMarkedForDeletion()) f(*owner_);
  }

 private:
  Owner* owner_;
};

// The owner's slot for one reactor: `xIs` / `xDel` of a watched input.
template <class R>
class ReactorSlot {
 public:
  using NotifierPtr = typename R::NotifierPtr;

  R* operator->() const { return r_.ptr(); }
  Ptr<R> const& reactor() const { return r_; }
  explicit operator bool() const { return bool(r_); }
  NotifierPtr notifier() const { return r_ ? r_->notifier() : NotifierPtr(); }

  // Used by the owner's constructor path: the reactor is made bound, with notifications on.
  void reactorIs(Ptr<R> r) { r_ = std::move(r); }

  // Rebinds to `n`: same input does nothing, none retires the reactor, another input rebinds (and replays);
  // without a reactor one is made with `make(n)`. Last, the reactor takes the owner's zombie state.
  template <class Make>
  void is(NotifierPtr const& n, bool ownerZombie, Make&& make) {
    if (r_) {
      if (r_->notifier() == n) {
        // nothing to rebind
      } else if (!n) {
        Ptr<R> old = std::move(r_);
        old->orbDoZombieReactors(true);
        old->ownerIs(nullptr);
      } else {
        r_->notifierIs(n);
      }
    } else if (n) {
      r_ = make(n);
      r_->notifierIs(n);
    }
    if (r_) r_->orbDoZombieReactors(ownerZombie);
  }

  // Retires the reactor; returns the input it was bound to.
  NotifierPtr del() {
    Ptr<R> old = std::move(r_);
    if (!old) return NotifierPtr();
    old->orbDoZombieReactors(true);
    old->ownerIs(nullptr);
    old->hasNotificationActiveIs(false);
    return old->notifier();
  }

 private:
  Ptr<R> r_;
};

}  // namespace Orb
