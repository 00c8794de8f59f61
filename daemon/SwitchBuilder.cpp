#include "daemon/SwitchBuilder.h"

#include "SwitchBridging.h"
#include "SwitchCdp.h"
#include "SwitchInterface.h"
#include "SwitchSystem.h"
#include "VmwareViStatus.h"
#include "daemon/SyncKeys.h"
#include "platform/ledger/Cell.h"
#include "platform/orb/Dir.h"

namespace Host {

namespace {

// The keys of a generated collection, walked through its iterator.
template <class Iterator>
auto keysOf(Iterator iterator) {
  return [iterator](auto&& f) mutable {
    for (auto it = iterator; it; ++it) f(it.key());
  };
}

Lan::IntfId idOf(std::string const& name) { return Lan::IntfId(Orb::Name(name)); }

std::set<Lan::IntfId> idsOf(std::vector<std::string> const& names) {
  std::set<Lan::IntfId> ids;
  for (auto const& n : names) ids.insert(idOf(n));
  return ids;
}

void ethernetIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  std::set<Lan::IntfId> members;
  for (auto const& pc : config.portChannels) members.merge(idsOf(pc.members));
  std::set<Lan::IntfId> wanted;
  for (auto const& i : config.interfaces) wanted.insert(idOf(i.name));

  auto dir = em.entityIs<Interface::AllEthPhyIntfStatusDir>("interface/status/eth/phy/all",
                                                            "Interface::AllEthPhyIntfStatusDir");
  syncKeys(wanted, keysOf(dir->intfStatusIterator()), [&](Lan::IntfId const& id) { dir->intfStatusIs(id, id); },
           [&](Lan::IntfId const& id) { dir->intfStatusDel(id); });
  for (auto const& i : config.interfaces) {
    Lan::IntfId const id = idOf(i.name);
    auto status = dir->intfStatus(id);
    status->forwardingModelIs(members.contains(id) ? Interface::IntfForwardingModel::lagMember
                                                   : Interface::IntfForwardingModel::bridged);
    status->linkStatusIs(i.linkUp ? Interface::LinkStatus::up : Interface::LinkStatus::down);
    status->operStatusIs(i.linkUp ? Interface::IntfOperStatus::up : Interface::IntfOperStatus::down);
  }
}

void portChannelsIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  std::set<Lan::IntfId> wanted;
  for (auto const& pc : config.portChannels) wanted.insert(idOf(pc.name));
  auto dir = em.entityIs<Interface::EthLagIntfStatusDir>("interface/status/eth/lag", "Interface::EthLagIntfStatusDir");
  syncKeys(wanted, keysOf(dir->intfStatusIterator()), [&](Lan::IntfId const& id) { dir->intfStatusIs(id, id); },
           [&](Lan::IntfId const& id) { dir->intfStatusDel(id); });
  for (auto const& pc : config.portChannels) {
    auto lag = dir->intfStatus(idOf(pc.name));
    lag->forwardingModelIs(Interface::IntfForwardingModel::bridged);
    lag->operStatusIs(pc.linkUp ? Interface::IntfOperStatus::up : Interface::IntfOperStatus::down);
    syncKeys(idsOf(pc.members), keysOf(lag->memberIterator()), [&](Lan::IntfId const& id) { lag->memberIs(id); },
             [&](Lan::IntfId const& id) { lag->memberDel(id); });
  }
}

void cdpIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  auto cdp = em.entityIs<Cdp::CdpConfig>("l2discovery/cdp/config", "Cdp::CdpConfig");
  syncKeys(idsOf(config.cdpInterfaces), keysOf(cdp->intfNamesIterator()),
           [&](Lan::IntfId const& id) { cdp->intfNamesIs(id, true); },
           [&](Lan::IntfId const& id) { cdp->intfNamesDel(id); });
  syncKeys(idsOf(config.cdpPortChannels), keysOf(cdp->lagNamesIterator()),
           [&](Lan::IntfId const& id) { cdp->lagNamesIs(id, true); },
           [&](Lan::IntfId const& id) { cdp->lagNamesDel(id); });
}

void bridgingIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  auto bridging = em.entityIs<Bridging::Config>("bridging/config", "Bridging::Config");
  bridging->bridgeMacAddrIs(*Lan::EthAddr::parse(config.bridgeMac));
  std::set<Vlan::VlanId> wanted(config.vlans.begin(), config.vlans.end());
  syncKeys(wanted, keysOf(bridging->vlanConfigIterator()), [&](Vlan::VlanId id) { bridging->vlanConfigIs(id); },
           [&](Vlan::VlanId id) { bridging->vlanConfigDel(id); });
}

void systemIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  auto net = em.entityIs<System::NetStatus>(Cell::path("sys/net/status", 0), "System::NetStatus");
  net->hostnameIs(config.hostname);
  net->domainNameIs(config.domainName);
}

}  // namespace

void switchEntitiesIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  systemIs(em, config);
  bridgingIs(em, config);
  cdpIs(em, config);
  portChannelsIs(em, config);
  ethernetIs(em, config);
}

void sessionEntitiesIs(Ledger::EntityManager& em, std::vector<SessionConfig> const& sessions) {
  auto configs = em.entityIs<Orb::Dir>("guestwatch/config/session", "Orb::Dir");
  auto enable = em.entityIs<Orb::Dir>("guestwatch/slice/enable", "Orb::Dir");
  std::set<Orb::Name> all, enabled;
  for (auto const& s : sessions) {
    all.insert(Orb::Name(s.slice));
    if (s.enabled) enabled.insert(Orb::Name(s.slice));
  }
  auto names = [](Orb::Ptr<Orb::Dir> const& dir) {
    return [dir](auto&& f) {
      for (auto it = dir->entryIteratorConst(); it; ++it) f(it.key());
    };
  };
  auto none = [](Orb::Name const&) {};
  // A session that goes loses its enable entry before its configuration; one that comes gets its
  // configuration before its enable entry starts its agent.
  syncKeys(enabled, names(enable), none, [&](Orb::Name const& n) { enable->entityDel(n); });
  syncKeys(all, names(configs), [&](Orb::Name const& n) { configs->entityIs(n, "Orb::Dir"); },
           [&](Orb::Name const& n) { configs->entityDel(n); });
  for (auto const& s : sessions) {
    auto dir = configs->entityPtr<Orb::Dir>(Orb::Name(s.slice));
    auto vi = dir->entityIs<VmwareVI::ViConfig>("viConfig", "VmwareVI::ViConfig");
    vi->urlIs(s.vcenter.url);
    vi->usernameIs(s.vcenter.username);
    vi->passwordIs(s.vcenter.password);
    vi->autoVlanIs(s.vcenter.autoVlan);
    vi->allowedVlansIs(s.vcenter.allowedVlans);
    vi->caFileIs(s.vcenter.caFile);
    vi->insecureSkipVerifyIs(s.vcenter.insecureSkipVerify);
    if (!s.vshield) {
      dir->entityDel("vsConfig");
      continue;
    }
    auto vs = dir->entityIs<VmwareVI::VsConfig>("vsConfig", "VmwareVI::VsConfig");
    vs->urlIs(s.vshield->url);
    vs->usernameIs(s.vshield->username);
    vs->passwordIs(s.vshield->password);
    vs->caFileIs(s.vshield->caFile);
    vs->insecureSkipVerifyIs(s.vshield->insecureSkipVerify);
  }
  syncKeys(enabled, names(enable), [&](Orb::Name const& n) { enable->entityIs(n, "Orb::Dir"); }, none);
}

}  // namespace Host
