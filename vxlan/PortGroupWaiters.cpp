#include "vxlan/PortGroupWaiters.h"

#include <algorithm>

#include "platform/orb/Make.h"
#include "vxlan/VtepIpResolverSm.h"

namespace GuestWatch {

PortGroupWaiters::PortGroupWaiters(Status::PtrConst const& status)
    : status_(status), reactor_(Orb::make<Status::Forward<PortGroupWaiters>>(status, this)) {}

PortGroupWaiters::~PortGroupWaiters() {
  // The reactor is counted and holds a plain pointer back, so the pointer is cleared in case the
  // reactor outlives this object.
  reactor_->ownerIs(nullptr);
  reactor_->hasNotificationActiveIs(false);
}

void PortGroupWaiters::handlePortGroup(Orb::Name const& key) {
  visit(&key.stringValue(), [&](VtepIpResolverSm& w) { w.handlePortGroup(key); });
}

void PortGroupWaiters::handlePortGroup() {
  visit(nullptr, [](VtepIpResolverSm& w) { w.handlePortGroup(); });
}

void PortGroupWaiters::waiterIs(VtepIpResolverSm* waiter, std::string const& key) {
  auto const [at, fresh] = keyOf_.try_emplace(waiter, key);
  if (!fresh) {
    if (at->second == key) return;
    // Moving from pg-a to pg-b takes the waiter out of pg-a's list first, so it stands in one list
    // at a time.
    auto& old = byKey_[at->second];
    old.erase(std::find(old.begin(), old.end(), waiter));
    if (old.empty()) byKey_.erase(at->second);
    at->second = key;
  }
  byKey_[key].push_back(waiter);
}

void PortGroupWaiters::waiterDel(VtepIpResolverSm const* waiter) {
  auto const at = keyOf_.find(waiter);
  if (at == keyOf_.end()) return;
  auto& list = byKey_[at->second];
  list.erase(std::find(list.begin(), list.end(), waiter));
  if (list.empty()) byKey_.erase(at->second);
  keyOf_.erase(at);
}

void PortGroupWaiters::visit(std::string const* key, std::function<void(VtepIpResolverSm&)> const& f) {
  // A handler may release the last outside reference to this object, so it holds itself until the
  // loop ends.
  Ptr const pin(this);
  std::vector<Orb::Ptr<VtepIpResolverSm>> pinned;
  auto const pinAll = [&](std::vector<VtepIpResolverSm*> const& list) {
    for (auto* w : list) pinned.emplace_back(w);
  };
  if (!key) {
    for (auto const& entry : byKey_) pinAll(entry.second);
  } else if (auto const at = byKey_.find(*key); at != byKey_.end()) {
    pinAll(at->second);
  }
  // Handlers can change both maps, so the loop runs over a pinned copy and checks again before
  // each call.
  for (auto const& w : pinned)
    if (keyOf_.contains(w.ptr()) && w->hasNotificationActive()) f(*w);
}

}  // namespace GuestWatch
