/*
 * Keeps a reactor's two memberships in step with its state: its place on the notifier's list,
 * through which changes reach it, and its place in a global queue of replays. Binding, registering
 * and switching notifications all go through `listIs`, which acts only on a real change. Binding
 * also queues a replay, and a later pass of `orbRunReplays` delivers it.
 */
#include "platform/orb/Notifiee.h"

#include "platform/orb/Entity.h"

namespace Orb {

namespace {
// Reactors waiting for their whole-collection replay, oldest first (intrusive, loop thread only).
NotifieeBase* replayHead = nullptr;
NotifieeBase* replayTail = nullptr;
U64 replaySeq = 0;
}  // namespace

NotifieeBase::NotifieeBase(U8 level) : level_(level) { PtrInterface::hasNotificationActiveIs(true); }

NotifieeBase::~NotifieeBase() {
  orbMarkedForDeletionIs(true);
  // The queue links raw pointers, so a reactor that stayed queued would dangle.
  replayQueued(false);
  listIs(false);
}

void NotifieeBase::orbBind(Ptr<Entity const> const& n) {
  if (n == notifier_) return;
  // Must come before the assignment below, since `listIs` takes the reactor off whatever
  // `notifier_` points to.
  listIs(false);
  notifier_ = n;
  // Leaving the queue first drops the old input's replay and lets the new one join at the tail
  // with a fresh number.
  replayQueued(false);
  if (!n) return;
  listIs(registered_ && hasNotificationActive());
  replayQueued(true);
}

void NotifieeBase::isRegisteredNotifieeIs(bool on) {
  registered_ = on;
  listIs(on && hasNotificationActive());
}

void NotifieeBase::hasNotificationActiveIs(bool on) {
  if (on == hasNotificationActive()) return;
  PtrInterface::hasNotificationActiveIs(on);
  listIs(on && registered_);
}

void NotifieeBase::orbDoZombieReactors(bool on) {
  if (on == orbMarkedForDeletion()) return;
  orbMarkedForDeletionIs(on);
  hasNotificationActiveIs(!on);
}

void NotifieeBase::listIs(bool on) {
  if (!notifier_) on = false;
  if (on == inList_) return;
  inList_ = on;
  if (on)
    notifier_->orbNotifieeAdd(this);
  else
    notifier_->orbNotifieeDel(this);
}

void NotifieeBase::replayQueued(bool on) {
  if (on == replayQueued_) return;
  replayQueued_ = on;
  if (on) {
    replayPrev_ = replayTail;
    replayNext_ = nullptr;
    (replayTail ? replayTail->replayNext_ : replayHead) = this;
    replayTail = this;
    replaySeq_ = ++replaySeq;
    return;
  }
  (replayPrev_ ? replayPrev_->replayNext_ : replayHead) = replayNext_;
  (replayNext_ ? replayNext_->replayPrev_ : replayTail) = replayPrev_;
  replayPrev_ = replayNext_ = nullptr;
}

bool NotifieeBase::orbReplaysPending() { return replayHead != nullptr; }

void NotifieeBase::orbRunReplays() {
  // Only what is queued now; replays queued by these handlers wait for the next pass.
  U64 const last = replaySeq;
  while (NotifieeBase* n = replayHead) {
    // Numbers rise towards the tail, so the first one past the limit ends the pass.
    if (n->replaySeq_ > last) break;
    n->replayQueued(false);
    // A reactor that is off the list by now loses its replay, as it has already left the queue.
    if (n->inList_ && !n->orbMarkedForDeletion()) {
      // Holds a counted reactor through its own handlers; taking and dropping a reference on an
      // uncounted one would delete it.
      Ptr<NotifieeBase> hold(n->references() ? n : nullptr);
      n->orbReplayCollections();
    }
  }
}

}  // namespace Orb
