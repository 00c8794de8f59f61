#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/orb/Types.h"

namespace Orb {

// Base of every counted object: entities, reactors and state machines.
// The count is atomic because worker threads drop requests; everything else here is loop-thread only.
class PtrInterface {
 public:
  PtrInterface() = default;
  PtrInterface(PtrInterface const&) = delete;
  PtrInterface& operator=(PtrInterface const&) = delete;
  virtual ~PtrInterface() = default;

  void newRef() const { refs_.fetch_add(1, std::memory_order_relaxed); }
  void deleteRef() const;
  U32 references() const { return refs_.load(std::memory_order_relaxed); }

  bool hasNotificationActive() const { return flags_ & kActive; }
  virtual void hasNotificationActiveIs(bool on) { flagIs(kActive, on); }

  bool orbMarkedForDeletion() const { return flags_ & kZombie; }
  void orbMarkedForDeletionIs(bool on) { flagIs(kZombie, on); }
  virtual void orbDoZombieReactors(bool on) { orbMarkedForDeletionIs(on); }

  // Held while a notifier dispatches: the last reference going away then defers the delete, and
  // reactors leaving leave holes that the last unpin closes.
  void orbPin() const { ++pins_; }
  void orbUnpin() const {
    if (--pins_ == 0 && (flags_ & (kDeletePending | kHoles))) orbDispatchEnded();
  }
  bool orbPinned() const { return pins_ != 0; }

  std::string fwkType() const;

 protected:
  void orbHolesIs() const { flagIs(kHoles, true); }
  // Closes the holes left while pinned; the notifier's business.
  virtual void orbCloseHoles() const {}

 private:
  static constexpr U8 kActive = 1;
  static constexpr U8 kZombie = 2;
  static constexpr U8 kDeletePending = 4;
  static constexpr U8 kHoles = 8;
  // A destructor may take and drop references to itself: the count never reaches zero again.
  static constexpr U32 kDestroying = 1u << 30;

  void flagIs(U8 f, bool on) const { flags_ = on ? (flags_ | f) : (flags_ & ~f); }
  void destroy() const;
  void orbDispatchEnded() const;

  mutable std::atomic<U32> refs_{0};
  mutable U16 pins_ = 0;
  mutable U8 flags_ = 0;
};

inline void PtrInterface::deleteRef() const {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (pins_) {
    flagIs(kDeletePending, true);
    return;
  }
  destroy();
}

inline void PtrInterface::orbDispatchEnded() const {
  if (flags_ & kHoles) {
    flagIs(kHoles, false);
    orbCloseHoles();
  }
  if ((flags_ & kDeletePending) && refs_.load(std::memory_order_acquire) == 0) destroy();
}

inline void PtrInterface::destroy() const {
  refs_.store(kDestroying, std::memory_order_relaxed);
  delete this;
}

// Intrusive counted pointer; equality is identity.
template <class T>
class Ptr {
 public:
  using element_type = T;

  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* p) : p_(p) { acquire(); }
  Ptr(Ptr const& o) : p_(o.p_) { acquire(); }
  Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(Ptr<U> const& o) : p_(o.ptr()) {
    acquire();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(Ptr<U>&& o) noexcept : p_(o.release()) {}
  ~Ptr() { releaseRef(); }

  Ptr& operator=(Ptr const& o) {
    Ptr(o).swap(*this);
    return *this;
  }
  Ptr& operator=(Ptr&& o) noexcept {
    Ptr(std::move(o)).swap(*this);
    return *this;
  }
  Ptr& operator=(std::nullptr_t) {
    Ptr().swap(*this);
    return *this;
  }

  T* ptr() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void swap(Ptr& o) noexcept { std::swap(p_, o.p_); }
  // Hands the reference over to the caller.
  T* release() { return std::exchange(p_, nullptr); }

  template <class U>
  bool operator==(Ptr<U> const& o) const {
    return static_cast<void const*>(p_) == static_cast<void const*>(o.ptr());
  }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }

 private:
  void acquire() const {
    if (p_) static_cast<PtrInterface const*>(p_)->newRef();
  }
  void releaseRef() {
    if (p_) static_cast<PtrInterface const*>(std::exchange(p_, nullptr))->deleteRef();
  }

  T* p_ = nullptr;
};

// Run-time type test: empty when the object is of another type.
template <class T, class U>
Ptr<T> ptrCast(Ptr<U> const& p) {
  return Ptr<T>(dynamic_cast<T*>(p.ptr()));
}

}  // namespace Orb

template <class T>
struct std::hash<Orb::Ptr<T>> {
  std::size_t operator()(Orb::Ptr<T> const& p) const noexcept { return std::hash<void const*>()(p.ptr()); }
};
