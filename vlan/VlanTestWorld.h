#pragma once

// A VLAN state machine on a status built by hand, with a SOAP thread that records the messages handed over.
#include <map>
#include <string>
#include <vector>

#include "platform/switch/BrixUtils.h"
#include "vlan/VlanTestInputs.h"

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

struct Recorded {
  Orb::Ptr<RecordingHandler> handler{new RecordingHandler()};
};

// The inputs with a handler that records the messages.
struct VlanWorld : Recorded, VlanInputs {
  VlanWorld() : VlanInputs(handler) {}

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
    for (auto const& [intf, set] : byIntf)
      out += (out.empty() ? "" : " ") + intf + ":" + BrixUtils::vlanSetToString(set).stringValue();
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
};

}  // namespace GuestWatch::Vlan
