#include "platform/vmwarevi/NetworkHints.h"

namespace VmwareVI {

namespace {

// The neighbour as the inventory shows it; the empty peer when there is none.
Data::Peer const& shownPeer(Data::PnicHint const& h) { return h.cdp.deviceId.empty() ? h.lldp : h.cdp; }

bool isSwitch(Data::Peer const& p, Lan::EthAddr const& bridge) {
  auto const mac = Lan::EthAddr::parse(p.deviceId);
  return mac && *mac == bridge;
}

void tieMapEntries(VI& vi, Data::HostHints const& host, Lan::EthAddr const& bridge) {
  for (auto const& h : host.pnics) {
    if (!isSwitch(h.cdp, bridge) && !isSwitch(h.lldp, bridge)) continue;
    auto const entry = vi.intfToEsxMap(Orb::Name(shownPeer(h).portId));
    if (!entry) continue;
    entry->hostRefIs(host.hostKey);
    entry->vmnicKeyIs(h.pnicKey);
  }
}

void fillNeighbours(EsxHost& host, Data::HostHints const& hints) {
  for (auto const& h : hints.pnics) {
    auto const pnic = host.pnic(Orb::Name(h.pnicKey));
    if (!pnic) continue;
    Data::Peer const& peer = shownPeer(h);
    pnic->peerMgmtAddrIs(peer.mgmtAddr);
    pnic->peerSysNameIs(peer.systemName);
    pnic->peerDevIdIs(peer.deviceId);
    pnic->peerIntfIs(peer.portId);
  }
}

}  // namespace

void applyNetworkHints(VI& vi, std::vector<Data::HostHints> const& hints, std::string const& bridgeMacAddr) {
  auto const bridge = Lan::EthAddr::parse(bridgeMacAddr);
  if (bridge)
    for (auto const& host : hints)
      if (vi.esxHost(Orb::Name(host.hostKey))) tieMapEntries(vi, host, *bridge);
  for (auto const& host : hints)
    if (auto const h = vi.esxHost(Orb::Name(host.hostKey))) fillNeighbours(*h, host);
}

}  // namespace VmwareVI
