#pragma once

#include <utility>

#include "platform/orb/Entity.h"
#include "platform/orb/Make.h"
#include "platform/orb/Ptr.h"

namespace Orb {

// A state machine's reactor on one watched input: the generated NotifieeConst of that input plus a plain
// back pointer to the owner. Rebinding to another input replays the owner's whole-input handlers
// (`orbReplay`), then registers again; a zombie or an orphan forwards nothing.
template <class Owner, class NotifieeT>
class Reactor : public NotifieeT {
 public:
  using OwnerType = Owner;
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

  // Calls an owner's handler unless this reactor is a zombie or has lost its owner:
  //   void onVm(Orb::Name const& n) override { forward([&](auto& sm) { sm.handleVm(n); }); }
  template <class F>
  void forward(F&& f) {
    if (owner_ && !this->orbMarkedForDeletion()) f(*owner_);
  }

 private:
  Owner* owner_;
};

// A reactor that only holds its input for the owner and reacts to none of its changes: it stays off the
// input's list, so that a change of a much-watched input does not visit it.
template <class Owner, class NotifieeT>
class HoldingReactor : public Reactor<Owner, NotifieeT> {
 public:
  using typename Reactor<Owner, NotifieeT>::NotifierPtr;

  HoldingReactor(NotifierPtr const& n, Owner* owner) : Reactor<Owner, NotifieeT>(n, owner) {
    this->isRegisteredNotifieeIs(false);
  }
  void notifierIs(NotifierPtr const& n) override {
    Reactor<Owner, NotifieeT>::notifierIs(n);
    this->isRegisteredNotifieeIs(false);
  }
};

// Flags a replay list may carry besides attribute ids (see Forwarding).
// The replay takes every collection in: the loop's whole-collection replay that the rebinding queued is dropped.
inline constexpr AttributeId kTakesLoopReplay = ~AttributeId(0);
// The whole-collection callback from the loop is never followed (a rebinding still replays).
inline constexpr AttributeId kIgnoresLoopReplay = ~AttributeId(1);

constexpr bool isReplayFlag(AttributeId id) { return id == kTakesLoopReplay || id == kIgnoresLoopReplay; }

// What the generated forwarding reactors (`X::Forward<Owner, Replay...>`) share. Each callback calls the
// owner's handler of its name where the owner declares one: `onVmName()` runs `handleVmName()`, `onVnic(k)`
// runs `handleVnic(k)` and the whole-collection `onVnicorbImmediate()` runs `handleVnic()`; a handler that
// takes the notifier first (`handleIntfStatus(dir, k)`) is preferred, for an owner watching two entities
// whose attributes share a name. A rebinding replays the attributes `Replay` lists, in that order, as if
// each had changed (a collection: its whole-collection callback); the flags above may follow them.
template <class Owner, class NotifieeT, AttributeId... Replay>
class Forwarding : public Reactor<Owner, NotifieeT> {
 public:
  using Reactor<Owner, NotifieeT>::Reactor;

 protected:
  // Generated: runs the callback of attribute `id`.
  virtual void orbReplayAttr(AttributeId id) = 0;

  // A handler may end the owner and release this reactor: it stays alive for the rest of the replay.
  void orbReplay() override {
    Ptr<Forwarding> const hold(this->references() ? this : nullptr);
    ((isReplayFlag(Replay) ? void() : orbReplayAttr(Replay)), ...);
    if constexpr (((Replay == kTakesLoopReplay) || ...)) this->orbReplayTaken();
  }

  void orbReplayCollections() override {
    if constexpr (!((Replay == kIgnoresLoopReplay) || ...)) NotifieeT::orbReplayCollections();
  }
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

  // Rebinds to `n`: same input does nothing, none retires the reactor, another input rebinds (and replays);
  // without a reactor one is made, bound and switched on, running no handler. Last, the reactor takes the
  // owner's zombie state.
  void is(NotifierPtr const& n, typename R::OwnerType* owner) {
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
      r_ = make<R>(n, owner);
    }
    if (r_) r_->orbDoZombieReactors(owner->orbMarkedForDeletion());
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

  // The owner's switching and teardown (the owner is a zombie by then, and so is the reactor).
  template <class Owner>
  void orbNotificationActiveIs(bool on, Owner const&) {
    if (r_) r_->hasNotificationActiveIs(on);
  }
  void orbZombieIs(bool on) {
    if (r_) r_->orbDoZombieReactors(on);
  }
  template <class Owner>
  void orbTearDown(Owner const&) {
    if (r_) r_->ownerIs(nullptr);
  }

 private:
  Ptr<R> r_;
};

// The entity a watched input was given as (a T): reactors keep their notifier read-only, as a U.
template <class T, class U>
Ptr<T> writable(Ptr<U const> const& p) {
  return Ptr<T>(static_cast<T*>(const_cast<U*>(p.ptr())));
}

}  // namespace Orb
