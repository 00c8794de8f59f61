/*
 * Turns VLAN and VM changes into message texts, names the switch and collects the texts in a log
 * request. The name comes from getSysName and goes into the switch and interface texts, while the
 * VM texts carry host and datacenter instead. logEvent appends each text to the caller's request,
 * and handOver passes the filled request on as a whole. No state is kept here between calls.
 */
#include "vlan/VlanMessages.h"

#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/WebServiceThread.h"

namespace GuestWatch::Vlan {

namespace {

// substr returns a shorter text whole, so the length needs no test first.
Orb::String8 first255(std::string const& text) { return text.substr(0, VmwareVI::BoundedString255::kMaxBytes); }

}  // namespace

void logEvent(Orb::Ptr<VmwareVI::LogMsgRequest> const& request, Orb::String8 const& first, Orb::String8 const& text,
              bool flag) {
  request->logMsgEnq(VmwareVI::LogMsg(first, text, flag));
}

void getSysName(Orb::Ptr<System::NetStatus const> const& netStatus,
                Orb::Ptr<Bridging::Config const> const& bridgingConfig, VmwareVI::BoundedString255& sysName) {
  std::string name = netStatus->hostname();
  // The dot comes with the domain, so an empty host with domain "lab" gives ".lab". That is not
  // empty, and the MAC fallback below stays unused.
  if (!netStatus->domainName().empty()) name += "." + netStatus->domainName().stringValue();
  sysName.stringValueIs(first255(name));
  if (sysName.empty()) sysName.stringValueIs(first255(bridgingConfig->bridgeMacAddr().stringValue()));
}

std::string switchVlanText(char const* change, Orb::String8 const& vlans, VmwareVI::BoundedString255 const& sysName) {
  // The leading blank belongs to the text; intfVlanText starts without one.
  return " VLAN " + vlans.stringValue() + " " + change + " on Norvale switch " + sysName.stringValue().stringValue();
}

std::string intfVlanText(char const* change, Orb::String8 const& vlans, Orb::String8 const& intf,
                         VmwareVI::BoundedString255 const& sysName) {
  return "VLAN " + vlans.stringValue() + " " + change + " on interface " + intf.stringValue() + " Norvale switch " +
         sysName.stringValue().stringValue();
}

std::string vmAddedText(Orb::String8 const& vm, Orb::String8 const& vlan, Orb::String8 const& host,
                        Orb::String8 const& datacenter) {
  return "VM " + vm.stringValue() + " added to VLAN " + vlan.stringValue() + " on " + host.stringValue() + " in " +
         datacenter.stringValue();
}

std::string vmNotAllowedText(Orb::String8 const& vm, Orb::String8 const& vlan, Orb::String8 const& allowed,
                             Orb::String8 const& host, Orb::String8 const& datacenter) {
  return "VM " + vm.stringValue() + " configured in vlan " + vlan.stringValue() + " is only allowed on VLANs " +
         allowed.stringValue() + " on " + host.stringValue() + " in " + datacenter.stringValue();
}

void handOver(Orb::Ptr<VmwareVI::SoapThread> const& soapThread, Orb::Ptr<VmwareVI::LogMsgRequest> const& request) {
  // The thread is tested first, so without one the request is not read at all; with one, the
  // request must not be null.
  if (soapThread && request->logMsgs() > 0) soapThread->addWebServiceRequest(request);
}

}  // namespace GuestWatch::Vlan
