#pragma once

#include "platform/vmwarevi/DvPortCounters.h"
#include "session/SessionTestInputs.h"

// A session on a small inventory: VM web-01 (vm-1) on host-1 with two vNICs on a distributed switch, seen
// behind Ethernet1 and, through Port-Channel5, behind Ethernet2. vCenter gives no counters: each counters
// request is answered with a failure, as a session that is not logged in does.
namespace GuestWatch::Fuzz {

class NoCounters : public VmwareVI::SoapRequestHandler {
 public:
  explicit NoCounters(VmwareVI::VI::Ptr vi) : SoapRequestHandler("noCounters"), vi_(std::move(vi)) {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    auto const* r = dynamic_cast<VmwareVI::RefreshDvPortRequest const*>(request.ptr());
    if (!r) return {};
    auto const held = std::make_shared<VmwareVI::HeldSocket>(r->socket());
    return [vi = vi_, ask = VmwareVI::dvPortAskOf(*r), held](VmwareVI::Worker& w) {
      held->taken();
      w.post([vi, ask] { VmwareVI::dvPortFailureIs(vi.ptr(), ask, "not logged in"); });
    };
  }

 private:
  VmwareVI::VI::Ptr vi_;
};

struct SessionWorld {
  SessionWorld() {
    inputs.soapThread = VmwareVI::soapThreadFactory(Orb::Ptr(new NoCounters(inputs.vi)));
    inputs.vi->dvsIs("dvs-1")->uuIdIs("uuid-1");
    auto const vm = inputs.vi->vmIs("vm-1");
    vm->vmNameIs("web-01");
    vm->hostNameIs("esx-01");
    char const* const macs[] = {"00:50:56:aa:01:01", "00:50:56:aa:01:02"};
    for (int i = 0; i < 2; ++i) {
      auto const nic = vm->vnicIs(std::to_string(4000 + i));
      nic->macAddressIs(macs[i]);
      nic->portKeyIs(std::to_string(12 + i));
      nic->switchIdIs("uuid-1");
      nic->labelIs("Network adapter " + std::to_string(1 + i));
    }
    auto const host = inputs.vi->esxHostIs("host-1");
    host->hostNameIs("esx-01");
    auto const pnic = host->pnicIs("vmnic1");
    pnic->peerIntfIs("Ethernet1");
    pnic->peerSysNameIs("leaf1");
    for (auto const& [name, lag, entries] :
         {std::tuple{"Ethernet1", "", "Ethernet1"}, std::tuple{"Ethernet2", "Port-Channel5", ""},
          std::tuple{"Port-Channel5", "", "Ethernet2"}}) {
      auto const intf = inputs.status->intfStatusIs(name);
      intf->lagNameIs(lag);
      intf->hostRefIs("host-1");
      intf->hostNameIs("esx-01");
      intf->switchNameIs("dvs-lab");
      intf->uplinkNameIs("uplink1");
      intf->switchIdIs("uuid-1");
      if (*entries == '\0') continue;
      auto const segment = intf->portGroupSegmentIs("dvportgroup-1", PortGroup::PtrConst());
      for (auto const* mac : macs) {
        auto const entry = segment->vmEntryIs(*Lan::EthAddr::parse(mac), "web-01");
        entry->vmRefIs("vm-1");
        entry->intfIs(entries, true);
      }
    }
    session = inputs.session();
  }

  SessionTest::Inputs inputs;
  GuestWatchSessSm::Ptr session;
};

// Built at the first input, kept for the run.
inline SessionWorld& sessionWorld() {
  static SessionWorld world;
  return world;
}

}  // namespace GuestWatch::Fuzz
