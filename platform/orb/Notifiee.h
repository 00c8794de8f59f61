#pragma once

#include "platform/orb/Ptr.h"

namespace Orb {

class Entity;

// Base of every reactor. The rules:
// - binding (constructor or notifierIs with another entity) runs no handler; it queues one
//   whole-collection replay that the activity loop delivers later;
// - callbacks arrive only while bound, registered, active and not a zombie;
// - switching notifications off unregisters, switching them on registers again if it was registered.
class NotifieeBase : public PtrInterface {
 public:
  ~NotifieeBase() override;

  Ptr<Entity const> const& notifierEntity() const { return notifier_; }
  bool isRegisteredNotifiee() const { return registered_; }
  void isRegisteredNotifieeIs(bool on);

  void hasNotificationActiveIs(bool on) override;
  // The owner has just taken every collection of the notifier in: the whole-collection replay that binding
  // queued would take them in again, so it is not delivered.
  void orbReplayTaken() { replayQueued(false); }
  void orbDoZombieReactors(bool on) override;

  U8 orbLevel() const { return level_; }

  virtual void onIsNondestructing() {}

  // Delivers the queued whole-collection replays; the activity loop calls it.
  static void orbRunReplays();
  static bool orbReplaysPending();

 protected:
  explicit NotifieeBase(U8 level);

  // Binds to `n`, which the caller has already checked to be of the right type.
  void orbBind(Ptr<Entity const> const& n);
  // Generated per type: calls every whole-collection callback of the notifier's type.
  virtual void orbReplayCollections() {}

 private:
  void listIs(bool on);
  void replayQueued(bool on);

  Ptr<Entity const> notifier_;
  NotifieeBase* replayPrev_ = nullptr;
  NotifieeBase* replayNext_ = nullptr;
  U64 replaySeq_ = 0;
  bool registered_ = true;
  bool inList_ = false;
  bool replayQueued_ = false;
  U8 level_;
};

}  // namespace Orb
