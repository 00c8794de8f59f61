/*
 * Checks the way from JSON text to finished output, then the ordering and escaping it is built on.
 * Small helpers paste JSON fragments together, vm inside intf inside document, and showAllView
 * runs on the result with the one context kLeaf1. Output is compared as a whole string, so a
 * change in spacing, order or label makes a case fail. The TableTextTest cases call naturalLess,
 * cellText and displayWidth directly.
 */
#include "client/ShowAllView.h"

#include <gtest/gtest.h>

#include "client/TableText.h"

namespace Client {
namespace {

// An interface object of the document with the given VM objects.
std::string intf(char const* host, char const* uplink, std::string const& vms = "") {
  // vms is pasted unchanged between the braces: its entries come from vm(), and the caller puts
  // the commas between them. Left empty, it gives an interface with no VMs.
  return std::string(R"({"hostName": ")") + host + R"(", "switchName": "dvs-lab", "uplinkName": ")" + uplink +
         R"(", "vms": {)" + vms + "}}";
}

// Gives a "mac": {...} pair, not a complete object. The name is pasted without escaping, so it
// must be valid inside a JSON string, and extra must start with a comma because it follows the
// last member. A key repeated in extra replaces the earlier one when parsed: "inVmotion": true
// wins over the false here. "interface" is fixed at Ethernet2 whatever interface holds the VM, so
// the detail case prints Ethernet2 next to the port-channel found through the enclosing Ethernet5.
std::string vm(char const* mac, std::string const& name, char const* extra = "") {
  return std::string("\"") + mac + R"(": {"vmName": ")" + name + R"(", "vNic": "Network adapter 1", "macAddress": ")" +
         mac + R"(", "portGroup": "dv-web", "vlan": "100", "powerStatus": "up", "inVmotion": false, )" +
         R"("failoverToleranceState": "notConfigured", "vmType": "virtualMachine", "host": "esx-01.lab", )" +
         R"("switch": "dvs-lab", "datacenter": "DC-Lab", "interface": "Ethernet2", "nsxConnected": false)" + extra +
         "}";
}

// switches holds key and object pairs without the outer braces; an empty text gives a valid
// document with no neighbour.
std::string document(char const* mode, std::string const& switches) {
  return std::string(R"({"_renderMode": ")") + mode + R"(", "switches": {)" + switches + "}}";
}

SwitchContext const kLeaf1{{"leaf1", "leaf1.lab"}, {{"Port-Channel10", {"Ethernet5", "Ethernet6"}}}};

TEST(ShowAllViewTest, RendersEachViewOfTheDocument) {
  struct Case {
    char const* what;
    std::string document;
    // Column gaps follow from the widest cell plus two spaces. Port-Channel10 has 14 characters,
    // so "Interface" with 9 is followed by 14 - 9 + 2 = 7 spaces. In the case with odd names, the
    // escaped Zürich name counts 17 characters against 35 for the longest, which leaves 20 spaces;
    // counting both bytes of "ü" would leave 19.
    std::string text;
  } const cases[] = {
      {"no neighbour yet", document("summary", ""),
       "No ESX host reports this switch as its CDP/LLDP neighbour yet: no interface to show.\n"},
      {"an interface without VMs, one with two in name order",
       document("summary", R"("leaf1.lab": {"intfs": {"Ethernet2": )" +
                               intf("esx-01.lab", "uplink1",
                                    vm("00:50:56:aa:01:02", "web-10") + ", " +
                                        vm("00:50:56:aa:01:01", "web-9", R"(, "inVmotion": true)")) +
                               R"(, "Ethernet1": )" + intf("esx-02.lab", "vmnic0") + "}}"),
       "Switch leaf1.lab\n"
       "Interface  Host        Uplink   vSwitch  VM        vNIC               MAC                Port group  VLAN  "
       "Power  Flags\n"
       "Ethernet1  esx-02.lab  vmnic0   dvs-lab  (no VMs)\n"
       "Ethernet2  esx-01.lab  uplink1  dvs-lab  web-9     Network adapter 1  00:50:56:aa:01:01  dv-web      100   "
       "up     vMotion\n"
       "Ethernet2  esx-01.lab  uplink1  dvs-lab  web-10    Network adapter 1  00:50:56:aa:01:02  dv-web      100   "
       "up\n"},
      {"natural order, port-channel members at the port-channel's place, neighbours apart",
       document("summary", R"("oob-sw1": {"intfs": {"Gi1/0/7": )" + intf("esx-03.lab", "vmnic2") +
                               R"j(}}, "leaf1(10.0.0.1)": {"intfs": {"Ethernet6": )j" + intf("esx-03.lab", "uplink2") +
                               R"(, "Ethernet10": )" + intf("esx-04.lab", "uplink1") + R"(, "Ethernet5": )" +
                               intf("esx-03.lab", "uplink1") + R"(, "Ethernet1/10": )" + intf("esx-05.lab", "u") +
                               R"(, "Ethernet1/2": )" + intf("esx-05.lab", "u") + "}}"),
       "Switch leaf1(10.0.0.1)\n"
       "Interface       Host        Uplink   vSwitch  VM        vNIC  MAC  Port group  VLAN  Power  Flags\n"
       "Ethernet1/2     esx-05.lab  u        dvs-lab  (no VMs)\n"
       "Ethernet1/10    esx-05.lab  u        dvs-lab  (no VMs)\n"
       "Ethernet10      esx-04.lab  uplink1  dvs-lab  (no VMs)\n"
       "Port-Channel10\n"
       "  Ethernet5     esx-03.lab  uplink1  dvs-lab  (no VMs)\n"
       "  Ethernet6     esx-03.lab  uplink2  dvs-lab  (no VMs)\n"
       "\n"
       "Switch oob-sw1\n"
       "Interface       Host        Uplink   vSwitch  VM        vNIC  MAC  Port group  VLAN  Power  Flags\n"
       "Gi1/0/7         esx-03.lab  vmnic2   dvs-lab  (no VMs)\n"},
      {"another switch's Ethernet5 is no member of ours",
       document("summary", R"("spine1": {"intfs": {"Ethernet5": )" + intf("esx-03.lab", "uplink1") + "}}"),
       "Switch spine1\n"
       "Interface  Host        Uplink   vSwitch  VM        vNIC  MAC  Port group  VLAN  Power  Flags\n"
       "Ethernet5  esx-03.lab  uplink1  dvs-lab  (no VMs)\n"},
      {"long, odd and non-ASCII names keep the columns; controls are escaped",
       document("summary", R"("leaf1.lab": {"intfs": {"Ethernet2": )" +
                               intf("esx-01.lab", "uplink1",
                                    vm("00:50:56:aa:01:01", R"(db-%d%s\"q\"-01)") + ", " +
                                        vm("00:50:56:aa:01:02", "Zürich-app\\u001b[2J") + ", " +
                                        vm("00:50:56:aa:01:03", "a-very-long-virtual-machine-name-01")) +
                               "}}"),
       "Switch leaf1.lab\n"
       "Interface  Host        Uplink   vSwitch  VM                                   vNIC               MAC         "
       "       Port group  VLAN  Power  Flags\n"
       "Ethernet2  esx-01.lab  uplink1  dvs-lab  Zürich-app\\x1b[2J                    Network adapter 1  "
       "00:50:56:aa:01:02  dv-web      100   up\n"
       "Ethernet2  esx-01.lab  uplink1  dvs-lab  a-very-long-virtual-machine-name-01  Network adapter 1  "
       "00:50:56:aa:01:03  dv-web      100   up\n"
       "Ethernet2  esx-01.lab  uplink1  dvs-lab  db-%d%s\"q\"-01                        Network adapter 1  "
       "00:50:56:aa:01:01  dv-web      100   up\n"},
      {"detail: the VM's fields, its interface's among them",
       document("detail", R"("leaf1.lab": {"intfs": {"Ethernet5": )" +
                              intf("esx-03.lab", "uplink1",
                                   vm("00:50:56:aa:03:02", "tenant-01",
                                      R"(, "vCenterUrl": null, "logicalSwitch": "web-tier", "vni": 5001, )"
                                      R"("transportZone": "tz-1", "vtepIp": "10.0.0.3", "transportVlan": 120, )"
                                      R"("newField": "kept")")) +
                              R"(, "Ethernet1": )" + intf("esx-01.lab", "vmnic0") + "}}"),
       "VM:               tenant-01\n"
       "vNIC:             Network adapter 1\n"
       "MAC address:      00:50:56:aa:03:02\n"
       "Port group:       dv-web\n"
       "VLAN:             100\n"
       "Power:            up\n"
       "In vMotion:       no\n"
       "Fault tolerance:  notConfigured\n"
       "VM type:          virtualMachine\n"
       "Switch:           leaf1.lab\n"
       "Interface:        Ethernet2\n"
       "Port-channel:     Port-Channel10\n"
       "Host:             esx-01.lab\n"
       "Uplink:           uplink1\n"
       "Virtual switch:   dvs-lab\n"
       "Datacenter:       DC-Lab\n"
       "vCenter:          -\n"
       "NSX connected:    no\n"
       "Logical switch:   web-tier\n"
       "VNI:              5001\n"
       "Transport zone:   tz-1\n"
       "VTEP address:     10.0.0.3\n"
       "Transport VLAN:   120\n"
       "newField:         kept\n"},
      {"detail without a match",
       document("detail", R"("leaf1.lab": {"intfs": {"Ethernet1": )" + intf("esx-01.lab", "vmnic0") + "}}"),
       "No VM with this MAC address behind the switch's interfaces.\n"},
  };
  for (auto const& c : cases) {
    auto const text = showAllView(c.document, kLeaf1);
    // Fatal, because the next line dereferences text; it ends the whole test, so later cases do
    // not run.
    ASSERT_TRUE(text) << c.what << "\n" << c.document;
    // Not fatal: after a mismatch the remaining cases still run.
    EXPECT_EQ(*text, c.text) << c.what;
  }
}

// The inputs fail at different checks: "% Usage" is no JSON, "[1]" parses but is an array, and the
// document with just a mode has no "switches" object. Two more pass those checks and end at the
// mode, which reads as "-" when missing and matches neither view when it is "other".
TEST(ShowAllViewTest, WhatIsNoShowAllDocumentIsNotRendered) {
  for (char const* text : {"", "% Usage", "{\"switches\": {}}", "{\"_renderMode\": \"summary\"}",
                           "{\"_renderMode\": \"other\", \"switches\": {}}", "[1]"})
    EXPECT_FALSE(showAllView(text, kLeaf1)) << text;
}

TEST(TableTextTest, NaturalOrderComparesDigitRunsAsNumbers) {
  // a must sort before b. "Ethernet9" precedes "Ethernet10/1" because the runs 9 and 10 decide
  // before the slash is reached. "Ethernet1" precedes "Ethernet1/1" because it ends first. "Eth01"
  // and "Eth1" are equal as numbers, so the byte '0' against '1' decides.
  struct Case {
    char const* a;
    char const* b;
  } const ordered[] = {{"Ethernet1/2", "Ethernet1/10"},
                       {"Ethernet2", "Ethernet10"},
                       {"Ethernet9", "Ethernet10/1"},
                       {"Ethernet1", "Ethernet1/1"},
                       {"Eth01", "Eth1"},
                       {"Ethernet", "Ethernet1"},
                       {"Port-Channel9", "Port-Channel10"},
                       {"a", "b"}};
  for (auto const& c : ordered) {
    EXPECT_TRUE(naturalLess(c.a, c.b)) << c.a << " < " << c.b;
    // The reverse must be false: std::ranges::sort needs a strict order, and a comparison that is
    // true both ways would break it.
    EXPECT_FALSE(naturalLess(c.b, c.a)) << c.b << " < " << c.a;
  }
  // Equal names must compare false for the same reason.
  EXPECT_FALSE(naturalLess("Ethernet3", "Ethernet3"));
}

TEST(TableTextTest, CellsKeepUtf8AndEscapeTheRest) {
  EXPECT_EQ(cellText("Zürich 東京"), "Zürich 東京");
  // Seven bytes but six characters: the second byte of "ü" is not counted.
  EXPECT_EQ(displayWidth("Zürich"), 6u);
  // The tab and 0x7f become hex escapes, while the backslash is doubled so that it cannot be read
  // as the start of one.
  EXPECT_EQ(cellText("a\tb\\c\x7f"), "a\\x09b\\\\c\\x7f");
  // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form and a surrogate.
  EXPECT_EQ(cellText("\x80 \xc3 \xc0\xaf \xed\xa0\x80"), "\\x80 \\xc3 \\xc0\\xaf \\xed\\xa0\\x80");
}

}  // namespace
}  // namespace Client
