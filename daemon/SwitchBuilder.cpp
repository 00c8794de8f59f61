/*
 * Writes a configuration into the state database: each keyed collection is first brought to the
 * wanted keys, then the fields of its entries are set. Both entry points take the complete wanted
 * state and remember nothing between calls, so the first start and a reload follow the same path.
 * For sessions the order of writes matters, because an agent may be watching: enable entries are
 * removed first and added last, and settings that belong together are written so that no mixed
 * state can be acted on.
 */
#include "daemon/SwitchBuilder.h"

#include <set>

#include "platform/ledger/StatePaths.h"
#include "platform/orb/Dir.h"
#include "platform/orb/SyncKeys.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchCdp.h"
#include "platform/switch/SwitchInterface.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/VmwareViStatus.h"

namespace Host {

namespace {

using Orb::syncKeys;

Lan::IntfId idOf(std::string const& name) { return Lan::IntfId(Orb::Name(name)); }

// A name listed twice ends up once in the set.
std::set<Lan::IntfId> idsOf(std::vector<std::string> const& names) {
  std::set<Lan::IntfId> ids;
  for (auto const& n : names) ids.insert(idOf(n));
  return ids;
}

// Gives each configured interface a status entry and drops the others. Port channel membership is
// listed on the port channel, not on the interface, so it is gathered first and looked up for each
// interface.
void ethernetIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  std::set<Lan::IntfId> members;
  // A port that is listed as a member but not among the interfaces gets no status entry, since
  // wanted is filled from the interfaces alone.
  for (auto const& pc : config.portChannels) members.merge(idsOf(pc.members));
  std::set<Lan::IntfId> wanted;
  for (auto const& i : config.interfaces) wanted.insert(idOf(i.name));

  auto dir =
      em.entityIs<Interface::AllEthPhyIntfStatusDir>(StatePaths::kEthPhyAll, "Interface::AllEthPhyIntfStatusDir");
  syncKeys(
      dir->intfStatusIterator(), wanted, [&](Lan::IntfId const& id) { dir->intfStatusDel(id); },
      [&](Lan::IntfId const& id) { dir->intfStatusIs(id, id); });
  for (auto const& i : config.interfaces) {
    Lan::IntfId const id = idOf(i.name);
    auto status = dir->intfStatus(id);
    // If Ethernet1 is a member of a port channel and Ethernet2 is not, Ethernet1 becomes lagMember
    // and Ethernet2 bridged. Both values are written on every call, so a port that leaves its port
    // channel returns to bridged.
    status->forwardingModelIs(members.contains(id) ? Interface::IntfForwardingModel::lagMember
                                                   : Interface::IntfForwardingModel::bridged);
    status->linkStatusIs(i.linkUp ? Interface::LinkStatus::up : Interface::LinkStatus::down);
    status->operStatusIs(i.linkUp ? Interface::IntfOperStatus::up : Interface::IntfOperStatus::down);
  }
}

// Works on two levels: first the set of port channels, then the members of each one. The entries
// must exist before their members can be written, so the outer sync comes first.
void portChannelsIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  std::set<Lan::IntfId> wanted;
  for (auto const& pc : config.portChannels) wanted.insert(idOf(pc.name));
  auto dir = em.entityIs<Interface::EthLagIntfStatusDir>(StatePaths::kEthLag, "Interface::EthLagIntfStatusDir");
  syncKeys(
      dir->intfStatusIterator(), wanted, [&](Lan::IntfId const& id) { dir->intfStatusDel(id); },
      [&](Lan::IntfId const& id) { dir->intfStatusIs(id, id); });
  for (auto const& pc : config.portChannels) {
    auto lag = dir->intfStatus(idOf(pc.name));
    lag->forwardingModelIs(Interface::IntfForwardingModel::bridged);
    lag->operStatusIs(pc.linkUp ? Interface::IntfOperStatus::up : Interface::IntfOperStatus::down);
    // Only this port channel's members are compared, so moving a port from one to another is a
    // deletion in the first and an addition in the second, in configuration order.
    syncKeys(
        lag->memberIterator(), idsOf(pc.members), [&](Lan::IntfId const& id) { lag->memberDel(id); },
        [&](Lan::IntfId const& id) { lag->memberIs(id); });
  }
}

// Physical interfaces and port channels are kept in two separate collections. A name is present
// with the value true or not present at all; turning CDP off for one deletes its entry.
void cdpIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  auto cdp = em.entityIs<Cdp::CdpConfig>(StatePaths::kCdpConfig, "Cdp::CdpConfig");
  syncKeys(
      cdp->intfNamesIterator(), idsOf(config.cdpInterfaces), [&](Lan::IntfId const& id) { cdp->intfNamesDel(id); },
      [&](Lan::IntfId const& id) { cdp->intfNamesIs(id, true); });
  syncKeys(
      cdp->lagNamesIterator(), idsOf(config.cdpPortChannels), [&](Lan::IntfId const& id) { cdp->lagNamesDel(id); },
      [&](Lan::IntfId const& id) { cdp->lagNamesIs(id, true); });
}

void bridgingIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  auto bridging = em.entityIs<Bridging::Config>(StatePaths::kBridgingConfig, "Bridging::Config");
  bridging->bridgeMacAddrIs(*Lan::EthAddr::parse(config.bridgeMac));
  // The set removes repeated VLANs: 10, 20, 10 asks for just 10 and 20.
  std::set<Vlan::VlanId> wanted(config.vlans.begin(), config.vlans.end());
  syncKeys(
      bridging->vlanConfigIterator(), wanted, [&](Vlan::VlanId id) { bridging->vlanConfigDel(id); },
      [&](Vlan::VlanId id) { bridging->vlanConfigIs(id); });
}

void systemIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  auto net = em.entityIs<System::NetStatus>(StatePaths::netStatus(), "System::NetStatus");
  net->hostnameIs(config.hostname);
  net->domainNameIs(config.domainName);
}

}  // namespace

// Going from on with 1-4094 to off with 1-150 passes through off with 1-4094. Going from off with
// 1-4094 to on with 1-150 passes through off with 1-150. When it is on before and after, only the
// range changes.
void autoVlanIs(VmwareVI::ViConfig& vi, VcenterConfig const& c) {
  if (!c.autoVlan) vi.autoVlanIs(false);
  vi.allowedVlansIs(c.allowedVlans);
  vi.autoVlanIs(c.autoVlan);
}

void vshieldIs(VmwareVI::VsConfig& vs, VshieldConfig const& c) {
  // Without this return, clearing and rewriting the password would look like a change to watchers
  // even when all settings are the same.
  if (vs.url() == c.url && vs.username() == c.username && vs.password() == c.password && vs.caFile() == c.caFile &&
      vs.insecureSkipVerify() == c.insecureSkipVerify)
    return;
  vs.passwordIs("");
  vs.urlIs(c.url);
  vs.usernameIs(c.username);
  vs.caFileIs(c.caFile);
  vs.insecureSkipVerifyIs(c.insecureSkipVerify);
  vs.passwordIs(c.password);
}

// Each helper writes its own entities, and calling this again with the same configuration asks for
// the same keys and values.
void switchEntitiesIs(Ledger::EntityManager& em, SwitchConfig const& config) {
  systemIs(em, config);
  bridgingIs(em, config);
  cdpIs(em, config);
  portChannelsIs(em, config);
  ethernetIs(em, config);
}

// Works in three steps: take away enable entries, bring the configurations up to date, add enable
// entries. A session that is only disabled loses its enable entry but keeps its configuration
// directory, because all holds every session and enabled just the enabled ones.
void sessionEntitiesIs(Ledger::EntityManager& em, std::vector<SessionConfig> const& sessions) {
  auto configs = em.entityIs<Orb::Dir>(StatePaths::kConfigSession, "Orb::Dir");
  auto enable = em.entityIs<Orb::Dir>(StatePaths::kSliceEnable, "Orb::Dir");
  std::set<Orb::Name> all, enabled;
  for (auto const& s : sessions) {
    all.insert(Orb::Name(s.slice));
    if (s.enabled) enabled.insert(Orb::Name(s.slice));
  }
  auto none = [](Orb::Name const&) {};
  // A session that goes loses its enable entry before its configuration; one that comes gets its
  // configuration before its enable entry starts its agent.
  syncKeys(
      enable->entryIteratorConst(), enabled, [&](Orb::Name const& n) { enable->entityDel(n); }, none);
  syncKeys(
      configs->entryIteratorConst(), all, [&](Orb::Name const& n) { configs->entityDel(n); },
      [&](Orb::Name const& n) { configs->entityIs(n, "Orb::Dir"); });
  for (auto const& s : sessions) {
    // The directory is there for each session, since the sync above has just created the ones that
    // were absent.
    auto dir = configs->entityPtr<Orb::Dir>(Orb::Name(s.slice));
    auto vi = dir->entityIs<VmwareVI::ViConfig>("viConfig", "VmwareVI::ViConfig");
    vi->urlIs(s.vcenter.url);
    vi->usernameIs(s.vcenter.username);
    vi->passwordIs(s.vcenter.password);
    vi->caFileIs(s.vcenter.caFile);
    vi->insecureSkipVerifyIs(s.vcenter.insecureSkipVerify);
    autoVlanIs(*vi, s.vcenter);
    if (!s.vshield) {
      // A session that no longer has vShield settings must not leave its earlier ones behind for
      // the agent to read.
      dir->entityDel("vsConfig");
      continue;
    }
    vshieldIs(*dir->entityIs<VmwareVI::VsConfig>("vsConfig", "VmwareVI::VsConfig"), *s.vshield);
  }
  // Adds only, after the loop has filled every viConfig and vsConfig, so a starting agent finds
  // its complete settings.
  syncKeys(enable->entryIteratorConst(), enabled, none, [&](Orb::Name const& n) { enable->entityIs(n, "Orb::Dir"); });
}

}  // namespace Host
