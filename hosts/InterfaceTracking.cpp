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
  Orb::Ptr<Status const> (*watched)(Child const&);
  Orb::Ptr<Child> (HostNwInfoSm::*del)(Lan::IntfId const&);
  Orb::Ptr<Child> (HostNwInfoSm::*is)(Orb::Ptr<Status const> const&);
};

constexpr Watchers<EthIntfStatusSm, Interface::EthIntfStatus> kEthernet{
    &HostNwInfoSm::ethIntfStatusSm, [](EthIntfStatusSm const& c) { return c.inputs().intfStatus.value; },
    &HostNwInfoSm::ethIntfStatusSmDel, &HostNwInfoSm::ethIntfStatusSmIs};
constexpr Watchers<EthLagIntfStatusSm, Interface::EthLagIntfStatus> kPortChannel{
    &HostNwInfoSm::ethLagIntfStatusSm, [](EthLagIntfStatusSm const& c) { return c.inputs().ethLagIntfStatus.value; },
    &HostNwInfoSm::ethLagIntfStatusSmDel, &HostNwInfoSm::ethLagIntfStatusSmIs};

// The watcher of another status goes (with its clean-up) before one is made for this status, so the
// collection never meets a name in use.
template <class Child, class Status>
void trackingRule(HostNwInfoSm& sm, Lan::IntfId const& id, Orb::Ptr<Status const> const& status, bool enabled,
                  Watchers<Child, Status> const& w) {
  if (status && enabled) {
    if (auto const held = (sm.*w.held)(id); held && w.watched(*held) != status) {
      GW_TRACE(9, "Deleted existing SM for " << Orb::valueToStrep(w.watched(*held)));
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
  trackingRule(*sm, id, Orb::Ptr<Interface::EthIntfStatus const>(sm->inputs().ethPhyIntfStatusDir->intfStatus(id)),
               sm->inputs().cdpConfig->intfNames(id), kEthernet);
}

void handleCdpConfigOrLagIntfStatus(HostNwInfoSm::Ptr const& sm, Lan::IntfId const& id) {
  GW_TRACE(8, "HostNwInfoSm::handleCdpConfigOrLagIntfStatus( " << id.name() << " )");
  trackingRule(*sm, id, Orb::Ptr<Interface::EthLagIntfStatus const>(sm->inputs().ethLagIntfStatusDir->intfStatus(id)),
               sm->inputs().cdpConfig->lagNames(id), kPortChannel);
}

// Without a CDP configuration nothing is tracked: the passes have nothing to run on.
void HostNwInfoSm::handleIntfNames() {
  if (!initialized()) return;
  GW_TRACE(5, "void GuestWatch::HostNwInfoSm::handleCdpIntfNames()");
  auto const cdp = in_.cdpConfig;
  if (!cdp) return;
  for (auto it = cdp->intfNamesIteratorConst(); it; ++it) handleIntfNames(it.key());
  // Members belong to the port-channel sweep; port-channel entries to no sweep.
  for (auto entry = in_.status->intfStatusIterator(); entry; ++entry) {
    if (!entry->lagName().empty() || cdp->intfNames(Lan::IntfId(entry.key()))) continue;
    if (entry.key().stringValue().starts_with("Ethernet")) in_.status->intfStatusDel(entry);
  }
}

void HostNwInfoSm::handleLagNames() {
  GW_TRACE(8, "HostNwInfoSm::handleCdpLagNames()");
  auto const cdp = in_.cdpConfig;
  if (!cdp) return;
  for (auto it = cdp->lagNamesIteratorConst(); it; ++it) handleLagNames(it.key());
  auto const lags = in_.ethLagIntfStatusDir;
  for (auto entry = in_.status->intfStatusIterator(); entry; ++entry) {
    if (entry->lagName().empty()) continue;
    Lan::IntfId const lagId{Orb::Name(entry->lagName())};
    auto const lag = lags->intfStatus(lagId);
    if (cdp->lagNames(lagId) && lag && lag->member(Lan::IntfId(entry.key()))) continue;
    GW_TRACE(8, "Delete stale lag member " << entry.key() << " from " << entry->lagName());
    in_.status->intfStatusDel(entry);
  }
}

void HostNwInfoSm::handleEthIntfStatus() {
  GW_TRACE(8, "HostNwInfoSm::handleEthIntfStatus()");
  everyId(in_.ethPhyIntfStatusDir->intfStatusIteratorConst(), ethIntfStatusSmIterator(),
          [&](Lan::IntfId const& id) { handleCdpConfigOrIntfStatus(Ptr(this), id); });
}

void HostNwInfoSm::handleEthLagIntfStatus() {
  GW_TRACE(8, "HostNwInfoSm::handleEthLagIntfStatus()");
  everyId(in_.ethLagIntfStatusDir->intfStatusIteratorConst(), ethLagIntfStatusSmIterator(),
          [&](Lan::IntfId const& id) { handleCdpConfigOrLagIntfStatus(Ptr(this), id); });
}

}  // namespace GuestWatch
