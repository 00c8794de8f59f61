/*
 * Applies neighbour answers in two passes over the hosts. The first ties map entries to NICs and
 * collects those whose tie is new; the second fills the neighbour fields and uses that set to
 * raise configId.
 */
#include "platform/vmwarevi/NetworkHints.h"

#include <set>
#include <utility>

namespace VmwareVI {

namespace {

// The neighbour as the inventory shows it; the empty peer when there is none.
Data::Peer const& shownPeer(Data::PnicHint const& h) { return h.cdp.deviceId.empty() ? h.lldp : h.cdp; }

bool isSwitch(Data::Peer const& p, Lan::EthAddr const& bridge) {
  // Comparing parsed addresses makes 02-1C-73-00-00-01 equal 02:1c:73:00:00:01, while a name such
  // as leaf1 does not parse and never matches.
  auto const mac = Lan::EthAddr::parse(p.deviceId);
  return mac && *mac == bridge;
}

// Host and NIC keys of the NICs an answer newly tied to a map entry.
using Ties = std::set<std::pair<std::string, std::string>>;

void tieMapEntries(VI& vi, Data::HostHints const& host, Lan::EthAddr const& bridge, Ties& ties) {
  for (auto const& h : host.pnics) {
    if (!isSwitch(h.cdp, bridge) && !isSwitch(h.lldp, bridge)) continue;
    auto const entry = vi.intfToEsxMap(Orb::Name(shownPeer(h).portId));
    if (!entry) continue;
    // Must be checked before the setters below, after which the entry would always match.
    if (entry->hostRef() != Orb::String8(host.hostKey) || entry->vmnicKey() != Orb::String8(h.pnicKey))
      ties.emplace(host.hostKey, h.pnicKey);
    entry->hostRefIs(host.hostKey);
    entry->vmnicKeyIs(h.pnicKey);
  }
}

void fillNeighbours(EsxHost& host, Data::HostHints const& hints, Ties const& ties) {
  for (auto const& h : hints.pnics) {
    auto const pnic = host.pnic(Orb::Name(h.pnicKey));
    if (!pnic) continue;
    Data::Peer const& peer = shownPeer(h);
    pnic->peerMgmtAddrIs(peer.mgmtAddr);
    pnic->peerSysNameIs(peer.systemName);
    pnic->peerDevIdIs(peer.deviceId);
    pnic->peerIntfIs(peer.portId);
    if (ties.contains({hints.hostKey, h.pnicKey})) pnic->configIdIs(pnic->configId() + 1);
  }
}

}  // namespace

void applyNetworkHints(VI& vi, std::vector<Data::HostHints> const& hints, std::string const& bridgeMacAddr) {
  auto const bridge = Lan::EthAddr::parse(bridgeMacAddr);
  Ties ties;
  // If the bridge address does not parse, no entry is tied, but neighbours are still filled.
  if (bridge)
    for (auto const& host : hints)
      if (vi.esxHost(Orb::Name(host.hostKey))) tieMapEntries(vi, host, *bridge, ties);
  for (auto const& host : hints)
    if (auto const h = vi.esxHost(Orb::Name(host.hostKey))) fillNeighbours(*h, host, ties);
}

}  // namespace VmwareVI
