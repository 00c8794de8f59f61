/*
 * Checks the wording of the messages, the choice of the switch name and the order of queued
 * messages. The name cases run through one table against real status and bridging objects, the
 * texts are compared in full so that a lost or doubled blank fails, and the queue is read back
 * from a request that was never handed over.
 */
#include "vlan/VlanMessages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/switch/SwitchBridging.h"
#include "platform/switch/SwitchSystem.h"
#include "platform/vmwarevi/Factories.h"

namespace GuestWatch::Vlan {
namespace {

TEST(GetSysNameTest, HostDotDomainElseTheBridgeMacCutTo255Bytes) {
  struct Case {
    std::string host;
    std::string domain;
    std::string name;
  };
  std::string const longHost(200, 'h');
  std::string const longDomain(100, 'd');
  // The rows cover a host alone, host and domain, a domain alone, neither, and a name that is too
  // long. In the last, 200 + 1 + 100 = 301 bytes are cut to 255: the host, the dot and 54 bytes of
  // the domain.
  Case const cases[] = {
      {"sw1", "", "sw1"},
      {"sw1", "lab.example", "sw1.lab.example"},
      {"", "lab", ".lab"},
      {"", "", "00:1c:73:00:00:01"},
      {longHost, longDomain, (longHost + "." + longDomain).substr(0, 255)},
  };
  Orb::Ptr<Bridging::Config> const config(new Bridging::Config("config"));
  Lan::EthAddr mac;
  ASSERT_TRUE(mac.stringValueIs("00:1c:73:00:00:01"));
  config->bridgeMacAddrIs(mac);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.host + "|" + c.domain);
    // A new status for each row keeps a host or domain from leaking into the next one.
    Orb::Ptr<System::NetStatus> const net(new System::NetStatus("status"));
    net->hostnameIs(c.host);
    net->domainNameIs(c.domain);
    VmwareVI::BoundedString255 name;
    getSysName(net, config, name);
    EXPECT_EQ(name.stringValue(), c.name);
  }
}

TEST(VlanMessageTextTest, TheSixTextsWithTheirBlanks) {
  VmwareVI::BoundedString255 const sw("sw1.lab");
  EXPECT_EQ(switchVlanText("added", "10,20-30", sw), " VLAN 10,20-30 added on Norvale switch sw1.lab");
  EXPECT_EQ(switchVlanText("removed", "7", sw), " VLAN 7 removed on Norvale switch sw1.lab");
  EXPECT_EQ(intfVlanText("opened", "1-4094", "Ethernet1", sw),
            "VLAN 1-4094 opened on interface Ethernet1 Norvale switch sw1.lab");
  EXPECT_EQ(intfVlanText("pruned", "5", "Port-Channel2", sw),
            "VLAN 5 pruned on interface Port-Channel2 Norvale switch sw1.lab");
  // Arguments are inserted as they are: an empty datacenter leaves the blank after "in", and " 30"
  // below gives two blanks in a row.
  EXPECT_EQ(vmAddedText("web 1", "native", "esx-1", ""), "VM web 1 added to VLAN native on esx-1 in ");
  EXPECT_EQ(vmNotAllowedText("db", " 30", "1-20", "esx-2", "dc-1"),
            "VM db configured in vlan  30 is only allowed on VLANs 1-20 on esx-2 in dc-1");
}

TEST(VlanMessageTextTest, LogEventAppendsInOrder) {
  auto const request = VmwareVI::logMsgRequestFactory("LogMsgRequest");
  logEvent(request, "xxx", "one", false);
  logEvent(request, "xxx", "two", false);
  EXPECT_EQ(request->logMsgQueue(), (std::vector<VmwareVI::LogMsg>{{"xxx", "one", false}, {"xxx", "two", false}}));
}

}  // namespace
}  // namespace GuestWatch::Vlan
