#pragma once

#include <tuple>

#include "platform/orb/Children.h"
#include "platform/orb/Make.h"
#include "platform/orb/Ptr.h"
#include "platform/orb/Reactor.h"

namespace Orb {

// What `Orb::make` recognises as a state machine.
class StateMachineBase : public PtrInterface {};

// The base of every state machine. A machine names its parts (reactor slots, child slots, keyed child maps)
// once, in declaration order:
//   auto orbParts() { return std::tie(orbVi_, orbStatus_, vmSm_); }
// and its destructor calls orbTearDown(). Switching notifications runs the machine, then its parts in that
// order; a change of zombie state reaches the reactors first, then the machine; teardown makes the machine a
// zombie, cuts the reactors' back pointers and removes the children (single ones switched off).
template <class Derived>
class StateMachine : public StateMachineBase {
 public:
  void hasNotificationActiveIs(bool on) override {
    if (on == hasNotificationActive()) return;
    PtrInterface::hasNotificationActiveIs(on);
    Ptr<Derived> const self(&derived());
    eachPart([&](auto& part) { part.orbNotificationActiveIs(on, self); });
  }

  void orbDoZombieReactors(bool on) override {
    if (on == orbMarkedForDeletion()) return;
    eachPart([on](auto& part) { part.orbZombieIs(on); });
    orbMarkedForDeletionIs(on);
  }

  // Set by the machine's start-up handler; handlers that need the start-up done check it.
  bool initialized() const { return initialized_; }
  void initializedIs(bool on) { initialized_ = on; }

 protected:
  void orbTearDown() {
    orbDoZombieReactors(true);
    Ptr<Derived> const self(&derived());
    eachPart([&](auto& part) { part.orbTearDown(self); });
  }

 private:
  Derived& derived() { return static_cast<Derived&>(*this); }

  template <class F>
  void eachPart(F&& f) {
    std::apply([&](auto&... part) { (f(part), ...); }, derived().orbParts());
  }

  bool initialized_ = false;
};

}  // namespace Orb
