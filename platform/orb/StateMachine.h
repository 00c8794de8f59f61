#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/orb/Children.h"
#include "platform/orb/Inputs.h"
#include "platform/orb/Make.h"
#include "platform/orb/Ptr.h"
#include "platform/orb/Reactor.h"

namespace Orb {

// What `Orb::make` recognises as a state machine.
class StateMachineBase : public PtrInterface {};

// A watched input: the field of the machine's inputs, bound to the entity's forwarding reactor (each change
// runs the machine's handler of that attribute), and the attributes a rebinding replays, in that order:
//   Orb::Watch<&VnicSmInputs::vm, VmwareVI::Vm::kHostRefAttr, VmwareVI::Vm::kVmNameAttr>
template <auto Field, AttributeId... Replay>
struct Watch {
  static constexpr auto field = Field;
  template <class Owner, class E>
  using Reactor = typename E::template Forward<Owner, Replay...>;
};

// An input held by a reactor that hears none of its changes (Orb::HoldingReactor).
template <auto Field>
struct Hold {
  static constexpr auto field = Field;
  template <class Owner, class E>
  using Reactor = HoldingReactor<Owner, typename E::NotifieeConst>;
};

namespace detail {

template <class T>
struct Unwrapped {
  using type = T;
  static T const& value(T const& v) { return v; }
};
template <InputName N, class T>
struct Unwrapped<Input<N, T>> {
  using type = T;
  static T const& value(Input<N, T> const& v) { return v.value; }
};

template <class P>
struct PointeeOf;
template <class T>
struct PointeeOf<Ptr<T>> {
  using type = std::remove_const_t<T>;
};

template <class Inputs, auto Field>
using FieldOf = std::remove_cvref_t<decltype(std::declval<Inputs const&>().*Field)>;
template <class Inputs, auto Field>
using EntityOf = typename PointeeOf<typename Unwrapped<FieldOf<Inputs, Field>>::type>::type;

template <auto A, auto B>
constexpr bool sameField() {
  if constexpr (std::is_same_v<decltype(A), decltype(B)>)
    return A == B;
  else
    return false;
}

template <class Tuple, class T>
constexpr bool holds() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (std::is_same_v<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>, T> || ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>());
}

struct NoInputs {};

}  // namespace detail

// The base of every state machine. A machine declares its inputs and what it watches in its base:
//   class DVSSm : public Orb::StateMachine<DVSSm, DVSSmInputs, Orb::Watch<&DVSSmInputs::dvs, DVS::kDvsNameAttr>>
// The base keeps the inputs whole (`in_`, read back by `inputs()`), binds each watched input to its reactor
// (running no handler), and rebinds it in `inputIs<&Inputs::x>(v)`. Its parts are the watched inputs' reactors,
// then what the machine's `orbParts()` lists (children, timers; a watched input's slot listed there,
// `orbWatched<&Inputs::x>()`, takes that place instead); the destructor calls orbTearDown().
// Switching notifications runs the machine, then its parts in that order; a change of zombie state reaches
// the reactors first, then the machine; teardown makes the machine a zombie, cuts the reactors' back pointers
// and removes the children (single ones switched off).
template <class Derived, class InputsT = void, class... Watches>
class StateMachine : public StateMachineBase {
  using Held = std::conditional_t<std::is_void_v<InputsT>, detail::NoInputs, InputsT>;
  template <class W>
  using SlotOf = ReactorSlot<typename W::template Reactor<Derived, detail::EntityOf<Held, W::field>>>;

  template <auto Field>
  static constexpr std::size_t watchIndex() {
    std::size_t i = 0, found = sizeof...(Watches);
    ((detail::sameField<Watches::field, Field>() ? (found = i++) : i++), ...);
    return found;
  }

 public:
  using Inputs = InputsT;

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

  // The inputs as held; a watched one is the entity its reactor is bound to.
  Held const& inputs() const { return in_; }

  // Rebinds a watched input (the same entity does nothing, another one replays, none retires the reactor)
  // or replaces a held one.
  template <auto Field, class V>
  void inputIs(V const& v) {
    using F = detail::FieldOf<Held, Field>;
    in_.*Field = F(typename detail::Unwrapped<F>::type(v));
    if constexpr (watchIndex<Field>() < sizeof...(Watches))
      orbWatched<Field>().is(detail::Unwrapped<detail::FieldOf<Held, Field>>::value(in_.*Field), &derived());
  }
  // Drops a watched input's reactor; returns the input.
  template <auto Field>
  auto inputDel() {
    auto old = detail::Unwrapped<detail::FieldOf<Held, Field>>::value(in_.*Field);
    in_.*Field = {};
    orbWatched<Field>().del();
    return old;
  }
  // A watched input's reactor; empty without the input.
  template <auto Field>
  auto const& reactor() const {
    return std::get<watchIndex<Field>()>(watched_).reactor();
  }

  // No parts of its own unless the machine lists them.
  auto orbParts() { return std::tie(); }

  StateMachine() = default;
  explicit StateMachine(Held const& in) : in_(in) {
    static_assert(sizeof...(Watches) == 0 || !std::is_void_v<InputsT>, "a machine watches its inputs");
    (orbWatched<Watches::field>().is(
         detail::Unwrapped<detail::FieldOf<Held, Watches::field>>::value(in_.*Watches::field), ownerInTheMaking()),
     ...);
  }

 protected:
  template <auto Field>
  auto& orbWatched() {
    static_assert(watchIndex<Field>() < sizeof...(Watches), "not a watched input");
    return std::get<watchIndex<Field>()>(watched_);
  }

  void orbTearDown() {
    orbDoZombieReactors(true);
    Ptr<Derived> const self(&derived());
    eachPart([&](auto& part) { part.orbTearDown(self); });
  }

  Held in_;

 private:
  Derived& derived() { return static_cast<Derived&>(*this); }
  // The machine while its base is constructed: its reactors only keep the pointer, and call it once the
  // machine is whole. The sanitizer's type check would see the base here, as the standard does.
  __attribute__((no_sanitize("vptr"))) Derived* ownerInTheMaking() { return static_cast<Derived*>(this); }

  template <class F>
  void eachPart(F&& f) {
    auto own = derived().orbParts();
    using Own = decltype(own);
    std::apply(
        [&](auto&... slot) { ((detail::holds<Own, std::remove_cvref_t<decltype(slot)>>() ? void() : f(slot)), ...); },
        watched_);
    std::apply([&](auto&... part) { (f(part), ...); }, own);
  }

  std::tuple<SlotOf<Watches>...> watched_;
  bool initialized_ = false;
};

}  // namespace Orb
