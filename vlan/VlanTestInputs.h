#pragma once

// Tests and benchmarks: the inputs of a VLAN state machine on a status built by hand, in virtual time with
// deterministic worker threads.
#include "platform/orb/ActivityManager.h"
#include "platform/orb/TestLoop.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vlan/VlanSm.h"

namespace GuestWatch::Vlan {

struct VlanInputs {
  Orb::TestLoop testLoop;  // first: the other members live inside it
  // The machine's messages go to `handler`, through a SOAP thread of its own.
  explicit VlanInputs(VmwareVI::SoapRequestHandler::Ptr const& handler) {
    VmwareVI::WebServiceThread::deterministicIs(true);
    soapThread = VmwareVI::soapThreadFactory(handler);
    viConfig->autoVlanIs(true);
    viConfig->allowedVlansIs("1-4094");
    netStatus->hostnameIs("sw1");
    netStatus->domainNameIs("lab");
  }
  ~VlanInputs() {
    sm = nullptr;
    soapThread = nullptr;
    VmwareVI::WebServiceThread::deterministicIs(false);
  }
  VlanInputs(VlanInputs const&) = delete;
  VlanInputs& operator=(VlanInputs const&) = delete;

  VlanSm::Inputs inputs() const {
    return {.vi = vi,
            .viConfig = viConfig,
            .status = status,
            .dynAllowedVlans = allowed,
            .vlanIdSet = vlanIdSet,
            .bridgingConfig = bridgingConfig,
            .netStatus = netStatus,
            .soapThread = soapThread,
            .vlanMembersTable = table};
  }
  // Builds the machine and starts it as the inventory's first synchronisation does.
  void start() {
    build();
    vi->initialSyncIs(true);
  }
  void build() { sm = vlanSmFactory(inputs()); }

  PortGroup::Ptr portGroup(Orb::Name const& name, Orb::String8 const& access) {
    auto const pg = status->portGroupIs(name);
    pg->accessVlanIdIs(access);
    return pg;
  }
  PortGroup::Ptr trunk(Orb::Name const& name, Orb::String8 const& vlans) {
    auto const pg = status->portGroupIs(name);
    pg->trunkAllowedVlansIs(vlans);
    pg->trunkIs(true);
    return pg;
  }
  // The interface entry (made when absent) with a segment of the port group, named by its key.
  PortGroupSegment::Ptr cable(Orb::Name const& intf, Orb::Name const& pg) {
    return status->intfStatusIs(intf)->portGroupSegmentIs(pg, PortGroup::PtrConst(status->portGroup(pg)));
  }
  void uncable(Orb::Name const& intf, Orb::Name const& pg) { status->intfStatus(intf)->portGroupSegmentDel(pg); }

  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  VmwareVI::ViConfig::Ptr viConfig{new VmwareVI::ViConfig("viConfig")};
  Status::Ptr status{new Status("abc")};
  Bridging::Input::AllowedVlans::Ptr allowed{new Bridging::Input::AllowedVlans("guestwatch-abc")};
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet{new Bridging::Input::VlanIdSet("guestwatch-abc")};
  Orb::Ptr<Bridging::Config> bridgingConfig{new Bridging::Config("config")};
  Orb::Ptr<System::NetStatus> netStatus{new System::NetStatus("status")};
  VlanMembersTable::Ptr table{vlanMembersTableFactory("vlantable")};
  VmwareVI::SoapThread::Ptr soapThread;
  VlanSm::Ptr sm;
};

}  // namespace GuestWatch::Vlan
