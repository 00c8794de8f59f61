/*
 * Supplies the objects a HostNwInfoSm takes as inputs and short setters to shape them, so a test
 * can change the switch, inventory or status side and then look at the machine and the published
 * entries. The objects exist as soon as a World does, but the machine comes only with build(), so
 * a test chooses which data are in place at start-up and which change afterwards. SOAP requests
 * end in a log, where they can be counted.
 */
#pragma once

// Tests: the switch, inventory and status a host network-information machine is built on, in virtual time.

#include <string>
#include <vector>

#include "hosts/HostNwInfoSm.h"
#include "platform/orb/ActivityManager.h"
#include "platform/switch/SwitchBridging.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "session/SessionTestInputs.h"

namespace GuestWatch::HostsTest {

// Serves both as the switch's own address and as the default neighbour id in pnic(), so a NIC made
// without a peerDevId names this switch as its neighbour.
inline constexpr char kBridge[] = "02:00:00:00:00:01";

// Records the requests handed to the SOAP thread; runs none.
class QueryLog : public VmwareVI::SoapRequestHandler {
 public:
  QueryLog() : SoapRequestHandler("queries") {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    requests.push_back(request);
    return {};
  }
  std::vector<Orb::Ptr<VmwareVI::WebServiceRequest const>> requests;
};

struct World {
  World() {
    bridging->bridgeMacAddrIs(*Lan::EthAddr::parse(kBridge));
    status->vCenterSessionStatusIs("vCenterSessionStatus");
  }

  // Hands out the World's own objects, so later changes made through the World reach a machine
  // built from them. No session stands behind the machine.
  HostNwInfoSm::Inputs inputs() const {
    return {.bridgingConfig = bridging,
            .guestWatchSessSm = nullptr,
            .status = status,
            .ethPhyIntfStatusDir = phy,
            .cdpConfig = cdp,
            .vi = vi,
            .soapThread = soapThread,
            .ethLagIntfStatusDir = lag,
            .clock = clock};
  }
  HostNwInfoSm::Ptr build() {
    // On a second call the new machine is made before the assignment lets go of the old one, so
    // both exist for a moment on the same status.
    sm = hostNwInfoSmFactory(inputs());
    return sm;
  }
  // Relies on the session status that the constructor has put in place.
  void connectedIs(bool on) const {
    status->vCenterSessionStatus()->sessionStateIs(on ? VmwareVI::kSessionConnected : VmwareVI::kSessionDown);
  }
  std::size_t queries() const { return log->requests.size(); }

  // Switch side.
  Interface::EthIntfStatus::Ptr eth(char const* name, bool linkUp = true, bool member = false) const {
    auto const s = phy->intfStatusIs(Lan::IntfId(name), Lan::IntfId(name));
    s->linkStatusIs(linkUp ? Interface::LinkStatus::up : Interface::LinkStatus::down);
    s->forwardingModelIs(member ? Interface::IntfForwardingModel::lagMember : Interface::IntfForwardingModel::bridged);
    return s;
  }
  Interface::EthLagIntfStatus::Ptr portChannel(char const* name, std::vector<char const*> const& members) const {
    auto const s = lag->intfStatusIs(Lan::IntfId(name), Lan::IntfId(name));
    for (char const* m : members) s->memberIs(Lan::IntfId(m));
    return s;
  }
  void cdpIntf(char const* name, bool on = true) const { cdp->intfNamesIs(Lan::IntfId(name), on); }
  void cdpLag(char const* name, bool on = true) const { cdp->lagNamesIs(Lan::IntfId(name), on); }

  // Inventory and status side.
  VmwareVI::Pnic::Ptr pnic(char const* host, char const* nic, char const* peerIntf,
                           char const* peerDevId = kBridge) const {
    // The interface is set before the device id because PnicSm goes on from a device id change
    // only when the interface is not empty.
    auto const p = vi->esxHostIs(host)->pnicIs(nic);
    p->peerIntfIs(peerIntf);
    p->peerDevIdIs(peerDevId);
    return p;
  }
  IntfStatus::Ptr entry(char const* name, char const* lagName = "") const {
    auto const e = status->intfStatusIs(name);
    e->lagNameIs(lagName);
    return e;
  }
  // A VM entry under `intfName`'s segment `segment`, seen through the members `intfs`.
  VmEntry::Ptr vmEntry(char const* intfName, char const* segment, char const* mac,
                       std::vector<char const*> const& intfs) const {
    // The segment gets a null port group. The MAC text must be parsable, since the parse result is
    // dereferenced directly.
    auto const e = status->intfStatusIs(intfName)
                       ->portGroupSegmentIs(segment, PortGroup::PtrConst())
                       ->vmEntryIs(*Lan::EthAddr::parse(mac), "vm");
    for (char const* i : intfs) e->intfIs(i, true);
    return e;
  }
  VmwareVI::IntfToEsxMap::Ptr mapEntry(char const* name) const { return vi->intfToEsxMap(name); }

  // Must stay the first member: it is built before the clock is read below and is destroyed after
  // everything else.
  SessionTest::Inputs threads{1000.0};  // virtual time and deterministic threads
  Orb::Ptr<Bridging::Config> bridging{new Bridging::Config("bridging")};
  Status::Ptr status{new Status("session")};
  Interface::AllEthPhyIntfStatusDir::Ptr phy{new Interface::AllEthPhyIntfStatusDir("phy")};
  Cdp::CdpConfig::Ptr cdp{new Cdp::CdpConfig("cdp")};
  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  Interface::EthLagIntfStatusDir::Ptr lag{new Interface::EthLagIntfStatusDir("lag")};
  Orb::Ptr<QueryLog> log{new QueryLog};
  VmwareVI::SoapThread::Ptr soapThread = VmwareVI::soapThreadFactory(log);
  Orb::Ptr<Orb::Clock const> clock = Orb::activityManager()->config()->clock();
  // Declared last, so the World lets go of the machine before the objects it works on.
  HostNwInfoSm::Ptr sm;
};

}  // namespace GuestWatch::HostsTest
