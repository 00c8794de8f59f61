#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/orb/Ptr.h"
#include "platform/status/Status.h"

namespace GuestWatch {

class VtepIpResolverSm;

// The VTEP IP resolvers waiting on one status, by the port-group key each awaits: one reactor on the status
// hands a port group's change only to the resolvers of its key, so that a change does not visit every
// waiting resolver. Resolvers enter and leave it themselves.
class PortGroupWaiters : public Orb::PtrInterface {
 public:
  using Ptr = Orb::Ptr<PortGroupWaiters>;

  explicit PortGroupWaiters(Status::PtrConst const& status);
  ~PortGroupWaiters() override;

  Status::PtrConst const& status() const { return status_; }
  // Enters the resolver under `key`, leaving the key it was under.
  void waiterIs(VtepIpResolverSm* waiter, std::string const& key);
  void waiterDel(VtepIpResolverSm const* waiter);
  std::size_t waiters() const { return keyOf_.size(); }

  // A port group of the status changed: its resolvers are told; every one on the whole-collection pass.
  void handlePortGroup(Orb::Name const& key);
  void handlePortGroup();

 private:
  // Runs `f` on each resolver of `key` (of every key for none) still waiting and switched on when its turn
  // comes: a handler may end any of them.
  void visit(std::string const* key, std::function<void(VtepIpResolverSm&)> const& f);

  Status::PtrConst status_;
  std::unordered_map<std::string, std::vector<VtepIpResolverSm*>> byKey_;
  std::unordered_map<VtepIpResolverSm const*, std::string> keyOf_;
  Orb::Ptr<Status::Forward<PortGroupWaiters>> reactor_;
};

}  // namespace GuestWatch
