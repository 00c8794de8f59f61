// Which interfaces the correlation tracks: the tracking rules, the full passes and the sweeps of the
// published interface entries that no enabled interface accounts for.
#include "hosts/HostNwInfoSm.h"
#include "platform/orb/Trace.h"
#include "platform/orb/ValueText.h"

GW_TRACE_FILE("GuestWatchSessSm");

namespace GuestWatch {

namespace {

// How the owner keeps the watchers of one kind.
template <class Child, class Status>
struct Watchers {
  Orb::Ptr<Child> (HostNwInfoSm::*held)(Lan::IntfId const&) const;
  Orb::Ptr<Status const> (Child::*watched)() const;
  Orb::Ptr<Child> (HostNwInfoSm::*del)(Lan::IntfId const&);
  Orb::Ptr<Child> (HostNwInfoSm::*is)(Orb::Ptr<Status const> const&);
};

constexpr Watchers<EthIntfStatusSm, Interface::EthIntfStatus> kEthernet{
    &HostNwInfoSm::ethIntfStatusSm, &EthIntfStatusSm::intfStatus, &HostNwInfoSm::ethIntfStatusSmDel,
    &HostNwInfoSm::ethIntfStatusSmIs};
constexpr Watchers<EthLagIntfStatusSm, Interface::EthLagIntfStatus> kPortChannel{
    &HostNwInfoSm::ethLagIntfStatusSm, &EthLagIntfStatusSm::ethLagIntfStatus, &HostNwInfoSm::ethLagIntfStatusSmDel,
    &HostNwInfoSm::ethLagIntfStatusSmIs};

// The watcher of another status goes (with its clean-up) before one is made for this status, so the
// collection never meets a name in use.
template <class Child, class Status>
void trackingRule(HostNwInfoSm& sm, Lan::IntfId const& id, Orb::Ptr<Status const> const& status, bool enabled,
                  Watchers<Child, Status> const& w) {
  if (status && enabled) {
    if (auto const held = (sm.*w.held)(id); held && ((*held).*w.watched)() != status) {
      GW_TRACE(9, "Deleted existing SM for " << Orb::valueToStrep(((*held).*w.watched)()));
      (sm.*w.del)(id);
      held->doDestroy();
    }
    (sm.*w.is)(status);
    return;
  }
  if (auto const gone = (sm.*w.del)(id)) gone->doDestroy();
}

// Every id a directory or the watchers hold, each once per holder (the rule is idempotent).
template <class DirIterator, class ChildIterator, class Rule>
void everyId(DirIterator dir, ChildIterator children, Rule&& rule) {
  for (; dir; ++dir) rule(dir.key());
  for (; children; ++children) rule(children.key());
}

}  // namespace

void handleCdpConfigOrIntfStatus(HostNwInfoSm::Ptr const& sm, Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleCdpConfigOrIntfStatus( " << id.name() << " )");
  trackingRule(*sm, id, Orb::Ptr<Interface::EthIntfStatus const>(sm->ethPhyIntfStatusDir()->intfStatus(id)),
               sm->cdpConfig()->intfNames(id), kEthernet);
}

void handleCdpConfigOrLagIntfStatus(HostNwInfoSm::Ptr const& sm, Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleCdpConfigOrLagIntfStatus( " << id.name() << " )");
  trackingRule(*sm, id, Orb::Ptr<Interface::EthLagIntfStatus const>(sm->ethLagIntfStatusDir()->intfStatus(id)),
               sm->cdpConfig()->lagNames(id), kPortChannel);
}

// Without a CDP configuration nothing is tracked: the passes have nothing to run on.
void HostNwInfoSm::handleCdpIntfNames() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::HostNwInfoSm::handleCdpIntfNames()");
  auto const cdp = cdpConfig();
  if (!cdp) return;
  for (auto it = cdp->intfNamesIteratorConst(); it; ++it) handleCdpIntfNames(it.key());
  // Members belong to the port-channel sweep; port-channel entries to no sweep.
  for (auto entry = status_->intfStatusIterator(); entry; ++entry) {
    if (!entry->lagName().empty() || cdp->intfNames(Lan::IntfId(entry.key()))) continue;
    if (entry.key().stringValue().starts_with("Ethernet")) status_->intfStatusDel(entry);
  }
}

void HostNwInfoSm::handleCdpLagNames() {
  GW_TRACE(8, "HostNwInfoSm::handleCdpLagNames()");
  auto const cdp = cdpConfig();
  if (!cdp) return;
  for (auto it = cdp->lagNamesIteratorConst(); it; ++it) handleCdpLagNames(it.key());
  auto const lags = ethLagIntfStatusDir();
  for (auto entry = status_->intfStatusIterator(); entry; ++entry) {
    if (entry->lagName().empty()) continue;
    Lan::IntfId const lagId{Orb::Name(entry->lagName())};
    auto const lag = lags->intfStatus(lagId);
    if (cdp->lagNames(lagId) && lag && lag->member(Lan::IntfId(entry.key()))) continue;
    GW_TRACE(8, "Delete stale lag member " << entry.key() << " from " << entry->lagName());
    status_->intfStatusDel(entry);
  }
}

void HostNwInfoSm::handleEthIntfStatus() {
  GW_TRACE(8, "HostNwInfoSm::handleEthIntfStatus()");
  everyId(ethPhyIntfStatusDir()->intfStatusIteratorConst(), ethIntfStatusSmIterator(),
          [&](Lan::IntfId const& id) { handleCdpConfigOrIntfStatus(Ptr(this), id); });
}

void HostNwInfoSm::handleEthLagIntfStatus() {
  GW_TRACE(8, "HostNwInfoSm::handleEthLagIntfStatus()");
  everyId(ethLagIntfStatusDir()->intfStatusIteratorConst(), ethLagIntfStatusSmIterator(),
          [&](Lan::IntfId const& id) { handleCdpConfigOrLagIntfStatus(Ptr(this), id); });
}

}  // namespace GuestWatch
