#pragma once

#include <string>

#include "platform/orb/Types.h"
#include "platform/vmwarevi/BoundedString255.h"
#include "platform/vmwarevi/VmwareViRequests.h"

namespace Bridging {
class Config;
}
namespace System {
class NetStatus;
}
namespace VmwareVI {
class SoapThread;
}

// What automatic VLAN provisioning tells vCenter: one request per report, one message per change.
namespace GuestWatch::Vlan {

// Appends the message (first, text, flag) to the request; callers pass "xxx" and false.
void logEvent(Orb::Ptr<VmwareVI::LogMsgRequest> const& request, Orb::String8 const& first, Orb::String8 const& text,
              bool flag);

// The switch's name in the messages: "host.domain" (the host alone without a domain), else the bridge MAC
// address; cut to 255 bytes.
void getSysName(Orb::Ptr<System::NetStatus const> const& netStatus,
                Orb::Ptr<Bridging::Config const> const& bridgingConfig, VmwareVI::BoundedString255& sysName);

// " VLAN 10 added on Norvale switch sw1"; `change` is "added" or "removed".
std::string switchVlanText(char const* change, Orb::String8 const& vlans, VmwareVI::BoundedString255 const& sysName);
// "VLAN 10 opened on interface Ethernet1 Norvale switch sw1"; `change` is "opened" or "pruned".
std::string intfVlanText(char const* change, Orb::String8 const& vlans, Orb::String8 const& intf,
                         VmwareVI::BoundedString255 const& sysName);
// "VM web-1 added to VLAN 10 on esx-1 in dc-1".
std::string vmAddedText(Orb::String8 const& vm, Orb::String8 const& vlan, Orb::String8 const& host,
                        Orb::String8 const& datacenter);
// "VM web-1 configured in vlan 30 is only allowed on VLANs 1-20 on esx-1 in dc-1".
std::string vmNotAllowedText(Orb::String8 const& vm, Orb::String8 const& vlan, Orb::String8 const& allowed,
                             Orb::String8 const& host, Orb::String8 const& datacenter);

// Hands the request to the SOAP worker when there is one and the request holds a message; else drops it.
void handOver(Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::LogMsgRequest> const& request);

}  // namespace GuestWatch::Vlan
