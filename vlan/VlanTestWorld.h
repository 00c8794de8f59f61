#pragma once

// A VLAN state machine on a status built by hand, with a SOAP thread that records the messages handed over.
#include <map>
#include <string>
#include <vector>

#include "platform/orb/ActivityManager.h"
#include "platform/switch/BrixUtils.h"
#include "platform/vmwarevi/WebServiceThread.h"
#include "vlan/VlanSm.h"

namespace GuestWatch::Vlan {

using Requests = std::vector<std::vector<std::string>>;

// The texts of every message request the thread was given, in order.
class RecordingHandler : public VmwareVI::SoapRequestHandler {
 public:
  RecordingHandler() : SoapRequestHandler("CdpThread") {}
  VmwareVI::Job jobFor(Orb::Ptr<VmwareVI::WebServiceRequest const> const& request) override {
    if (auto const* r = dynamic_cast<VmwareVI::LogMsgRequest const*>(request.ptr())) {
      auto& texts = requests.emplace_back();
      for (auto const& m : r->logMsgQueue()) {
        EXPECT_EQ(m.objectRef, "xxx");
        EXPECT_FALSE(m.warning);
        texts.push_back(m.text);
      }
    }
    return [](VmwareVI::Worker&) {};
  }
  Requests requests;
};

struct VlanWorld {
  VlanWorld() {
    Orb::activityManager()->resetForTest(true, 0.0);
    VmwareVI::WebServiceThread::deterministicIs(true);
    soapThread = VmwareVI::soapThreadFactory(handler);
    viConfig->autoVlanIs(true);
    viConfig->allowedVlansIs("1-4094");
    netStatus->hostnameIs("sw1");
    netStatus->domainNameIs("lab");
  }
  ~VlanWorld() {
    sm = nullptr;
    soapThread = nullptr;
    VmwareVI::WebServiceThread::deterministicIs(false);
    Orb::activityManager()->resetForTest(true, 0.0);
  }

  // Builds the machine and starts it as the inventory's first synchronisation does.
  void start() {
    build();
    vi->initialSyncIs(true);
  }
  void build() {
    sm = vlanSmFactory({.vi = vi,
                        .viConfig = viConfig,
                        .status = status,
                        .dynAllowedVlans = allowed,
                        .vlanIdSet = vlanIdSet,
                        .bridgingConfig = bridgingConfig,
                        .netStatus = netStatus,
                        .soapThread = soapThread,
                        .vlanMembersTable = table});
  }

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

  // Each interface of the membership table with the VLANs it is a member of: "Ethernet1:10,30 Ethernet2:10".
  std::string members() const {
    std::map<std::string, BrixUtils::VlanIdSet::Ptr> byIntf;
    for (auto it = table->vlanMembersIteratorConst(); it; ++it) {
      EXPECT_NE(it->intfss(), 0u) << "entry " << it.key() << " without interfaces";
      for (auto i = it->intfsIteratorConst(); i; ++i) {
        auto& set = byIntf[i.key()];
        if (!set) set = BrixUtils::VlanIdSet::Ptr(new BrixUtils::VlanIdSet());
        set->doAdd(it.key());
      }
    }
    std::string out;
    for (auto const& [intf, set] : byIntf) out += (out.empty() ? "" : " ") + intf + ":" + BrixUtils::vlanSetToString(set).stringValue();
    return out;
  }
  // The bridging input: "Ethernet1:10,30 Ethernet2:1-4094".
  std::string allowedVlans() const {
    std::string out;
    for (auto it = allowed->vlansIteratorConst(); it; ++it)
      out += (out.empty() ? "" : " ") + it.key().stringValue().stringValue() + ":" + it.value().stringValue();
    return out;
  }
  // The requests handed over since the last call.
  Requests messages() { return std::exchange(handler->requests, {}); }

  VmwareVI::VI::Ptr vi{new VmwareVI::VI("vi")};
  VmwareVI::ViConfig::Ptr viConfig{new VmwareVI::ViConfig("viConfig")};
  Status::Ptr status{new Status("abc")};
  Bridging::Input::AllowedVlans::Ptr allowed{new Bridging::Input::AllowedVlans("guestwatch-abc")};
  Orb::Ptr<Bridging::Input::VlanIdSet> vlanIdSet{new Bridging::Input::VlanIdSet("guestwatch-abc")};
  Orb::Ptr<Bridging::Config> bridgingConfig{new Bridging::Config("config")};
  Orb::Ptr<System::NetStatus> netStatus{new System::NetStatus("status")};
  VlanMembersTable::Ptr table{vlanMembersTableFactory("vlantable")};
  Orb::Ptr<RecordingHandler> handler{new RecordingHandler()};
  VmwareVI::SoapThread::Ptr soapThread;
  VlanSm::Ptr sm;
};

}  // namespace GuestWatch::Vlan
