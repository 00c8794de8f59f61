#pragma once

#include <string>

#include "platform/cmdreq/AgentCommandCallback.h"

namespace GuestWatch {

class GuestWatchSessSm;

// What the four show callbacks share: the back pointer to the session whose data they show, with the
// attribute notification of a generated entity. The pointer does not own the session, which holds the
// callbacks.
class ShowGuestWatchCallback : public Agent::AgentCommandCallback {
 public:
  using Ptr = Orb::Ptr<ShowGuestWatchCallback>;
  using PtrConst = Orb::Ptr<ShowGuestWatchCallback const>;
  static constexpr Orb::U8 kOrbLevel = Agent::AgentCommandCallback::kOrbLevel + 1;
  enum : Orb::AttributeId {
    kGuestWatchSessSmAttr = Agent::AgentCommandCallback::kOrbAttributeEnd + 0,
    kOrbAttributeEnd = Agent::AgentCommandCallback::kOrbAttributeEnd + 1,
  };

  using Agent::AgentCommandCallback::AgentCommandCallback;

  GuestWatchSessSm* guestWatchSessSm() const { return guestWatchSessSm_; }
  // Notifies onGuestWatchSessSm() on a change.
  void guestWatchSessSmIs(GuestWatchSessSm* guestWatchSessSm);

  std::string attributeString(Orb::AttributeId id) const override;

  class NotifieeConst : public Agent::AgentCommandCallback::NotifieeConst {
   public:
    explicit NotifieeConst(Orb::Ptr<ShowGuestWatchCallback const> const& n = nullptr)
        : Agent::AgentCommandCallback::NotifieeConst(kOrbLevel) {
      orbBind(n);
    }
    Orb::Ptr<ShowGuestWatchCallback const> notifier() const {
      return Orb::Ptr<ShowGuestWatchCallback const>(static_cast<ShowGuestWatchCallback const*>(notifierEntity().ptr()));
    }
    virtual void notifierIs(Orb::Ptr<ShowGuestWatchCallback const> const& n) { orbBind(n); }
    virtual void onGuestWatchSessSm() {}
  };
  using Notifiee = NotifieeConst;

 private:
  GuestWatchSessSm* guestWatchSessSm_ = nullptr;
};

}  // namespace GuestWatch
